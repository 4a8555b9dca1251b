import fc from "fast-check";
import { EditorState, TextSelection } from "@milkdown/kit/prose/state";
import { describe, expect, it } from "vitest";
import { parseMarkdown } from "../fixtures/markdownFixture";
import { findMatches } from "./findMatches";
import { refreshSearch, searchHighlight, searchPluginKey } from "./searchHighlight";
import { DEFAULT_SEARCH_OPTIONS } from "./searchOptions";

const options = { ...DEFAULT_SEARCH_OPTIONS, query: "ab" };

function highlighted(state: EditorState) {
  const found = searchPluginKey.getState(state)!;
  return { ranges: found.set.find().map(({ from, to }) => ({ from, to })).sort((a, b) => a.from - b.from), count: found.count };
}

describe("search highlighting", () => {
  it("after edits shows exactly the matches of the new document", async () => {
    const base = await parseMarkdown(
      "ab cd ab\n\n- ab\n- xab\n\n```\nab\nab\n```\n\n| ab | b |\n| - | - |\n| a | ab |\n\n> abab\n",
    );
    await fc.assert(
      fc.property(
        fc.array(
          fc.record({
            at: fc.nat(400),
            insert: fc.constantFrom("a", "b", "ab", "x", ""),
            remove: fc.integer({ min: 0, max: 4 }),
          }),
          { minLength: 1, maxLength: 15 },
        ),
        (edits) => {
          const plugin = searchHighlight({ current: () => ({ open: true, options }), onCount: () => {} });
          let state = EditorState.create({ doc: base, plugins: [plugin] });
          state = state.apply(refreshSearch(state.tr));
          for (const { at, insert, remove } of edits) {
            const size = state.doc.content.size;
            const $at = state.doc.resolve(at % (size + 1));
            if (!$at.parent.inlineContent) continue;
            const tr = state.tr.setSelection(TextSelection.create(state.doc, $at.pos));
            tr.delete($at.pos, Math.min($at.end(), $at.pos + remove));
            if (insert !== "") tr.insertText(insert);
            state = state.apply(tr);
            const expected = findMatches(state.doc, options);
            expect(highlighted(state)).toEqual({ ranges: expected, count: expected.length });
          }
        },
      ),
      { numRuns: 80 },
    );
  });

  it("shows nothing while the pane is closed", async () => {
    let open = true;
    const plugin = searchHighlight({ current: () => ({ open, options }), onCount: () => {} });
    let state = EditorState.create({ doc: await parseMarkdown("ab ab\n"), plugins: [plugin] });
    state = state.apply(refreshSearch(state.tr));
    expect(highlighted(state).count).toBe(2);
    open = false;
    state = state.apply(state.tr.insertText("ab", 1));
    expect(highlighted(state)).toEqual({ ranges: [], count: 0 });
  });
});
