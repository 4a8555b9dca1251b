import { undo } from "@milkdown/kit/prose/history";
import type { EditorState, Transaction } from "@milkdown/kit/prose/state";
import { describe, expect, it } from "vitest";
import { stateFor, textAt } from "../fixtures/markdownFixture";
import { findMatches } from "./findMatches";
import { findStep, replaceAllMatches, replaceMatch } from "./searchCommands";
import { DEFAULT_SEARCH_OPTIONS, type SearchOptions } from "./searchOptions";

function options(patch: Partial<SearchOptions>): SearchOptions {
  return { ...DEFAULT_SEARCH_OPTIONS, ...patch };
}

/** Runs one operation and reports its feedback, the selected text and the document. */
async function run(
  markdown: string,
  operation: (state: EditorState, dispatch: (tr: Transaction) => void) => string,
) {
  let state = await stateFor(markdown);
  const feedback = operation(state, (tr) => {
    state = state.apply(tr);
  });
  const { from, to } = state.selection;
  return { feedback, selected: textAt(state.doc, from, to), selection: { from, to }, state };
}

describe("find next and previous", () => {
  it.each<[string, string, boolean, Partial<SearchOptions>, string, string]>([
    ["next from the start", "‸cat cat cat\n", true, {}, "Match 1 of 3", "cat"],
    ["next on the last match wraps to the first", "cat cat ⟦cat⟧\n", true, {}, "Wrapped · Match 1 of 3", "cat"],
    ["previous before the first wraps to the last", "‸cat cat cat\n", false, {}, "Wrapped · Match 3 of 3", "cat"],
    ["an empty query", "‸cat\n", true, { query: "" }, "No results", ""],
  ])("%s", async (_name, markdown, forwards, patch, feedback, selected) => {
    const result = await run(markdown, (state, dispatch) =>
      findStep(state, options({ query: "cat", ...patch }), forwards, dispatch),
    );
    expect([result.feedback, result.selected]).toEqual([feedback, selected]);
  });

  it("without wrap stops at either end and leaves the selection", async () => {
    const end = await run("cat cat ⟦cat⟧\n", (state, dispatch) =>
      findStep(state, options({ query: "cat", wrap: false }), true, dispatch),
    );
    expect([end.feedback, end.selection]).toEqual(["End of document reached", { from: 9, to: 12 }]);
    const start = await run("‸cat cat\n", (state, dispatch) =>
      findStep(state, options({ query: "cat", wrap: false }), false, dispatch),
    );
    expect([start.feedback, start.selection]).toEqual(["Beginning of document reached", { from: 1, to: 1 }]);
  });
});

describe("replace", () => {
  it("replaces the next match at once when the selection is not on one, then selects the one after", async () => {
    const result = await run("c‸at one cat two cat\n", (state, dispatch) =>
      replaceMatch(state, options({ query: "cat", replacement: "dog" }), dispatch),
    );
    expect(result.feedback).toBe("Replaced 1 match");
    expect(result.state.doc.textContent).toBe("cat one dog two cat");
    expect([result.selected, result.selection.from]).toEqual(["cat", 17]);
  });

  it("replaces the selected match; the inserted text keeps the marks across the whole range", async () => {
    const result = await run("**⟦bo*ld*⟧** x bold\n", (state, dispatch) =>
      replaceMatch(state, options({ query: "bold", replacement: "B" }), dispatch),
    );
    const first = result.state.doc.firstChild!.firstChild!;
    expect([first.text, first.marks.map((mark) => mark.type.name)]).toEqual(["B", ["strong"]]);
    expect(result.state.doc.textContent).toBe("B x bold");
  });

  it("an empty replacement deletes the match; no match reports the step's feedback", async () => {
    const deleted = await run("a⟦cat⟧b\n", (state, dispatch) =>
      replaceMatch(state, options({ query: "cat" }), dispatch),
    );
    expect(deleted.state.doc.textContent).toBe("ab");
    const none = await run("cat ‸x\n", (state, dispatch) =>
      replaceMatch(state, options({ query: "cat", replacement: "dog", wrap: false }), dispatch),
    );
    expect([none.feedback, none.state.doc.textContent]).toEqual(["End of document reached", "cat x"]);
  });

  it("Replace All in text, lists and code blocks is one undo step of its own", async () => {
    const markdown = "cat and Cat\n\n* a cat\n\n```\ncat()\n```\n";
    let state = await stateFor(markdown);
    const original = state.doc;
    const replaceCat = options({ query: "cat", replacement: "dog" });
    // Typing right next to the last match (replaced first) would join its undo step.
    state = state.apply(state.tr.insertText("x", findMatches(state.doc, replaceCat).at(-1)!.to));
    const typed = state.doc;
    const feedback = replaceAllMatches(state, replaceCat, (tr) => {
      state = state.apply(tr);
    });
    expect(feedback).toBe("Replaced 4 matches");
    expect(state.doc.textContent).toBe("dog and doga dogdogx()");
    undo(state, (tr) => {
      state = state.apply(tr);
    });
    expect(state.doc.eq(typed)).toBe(true);
    undo(state, (tr) => {
      state = state.apply(tr);
    });
    expect(state.doc.eq(original)).toBe(true);
  });

  it("Replace All says how many, or No results", async () => {
    const one = await run("a cat\n", (state, dispatch) =>
      replaceAllMatches(state, options({ query: "cat", replacement: "" }), dispatch),
    );
    expect([one.feedback, one.state.doc.textContent]).toEqual(["Replaced 1 match", "a "]);
    const none = await run("a dog\n", (state, dispatch) =>
      replaceAllMatches(state, options({ query: "cat" }), dispatch),
    );
    expect(none.feedback).toBe("No results");
  });
});
