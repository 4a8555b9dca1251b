import fc from "fast-check";
import type { Node } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection } from "@milkdown/kit/prose/state";
import { canSplit } from "@milkdown/kit/prose/transform";
import { describe, expect, it } from "vitest";
import { codePointLength } from "../../appearance/text";
import { parseMarkdown } from "../fixtures/markdownFixture";
import { tabTitleFromText } from "../tabTitleFromText";
import { blockIndex, wordCount } from "./blockIndex";
import { blockText, documentText, leadingText } from "./blockText";
import { typingAreaStart } from "./typingArea";

// The whole-document answers that the index must keep giving after any edit. The empty
// paragraph kept after a last non-text block is no line of the file.
function fromScratch(doc: Node) {
  const lines: number[] = [];
  const headings: { text: string; level: number; position: number }[] = [];
  const area = typingAreaStart(doc);
  doc.descendants((node, position) => {
    if (area !== null && position >= area) return false;
    if (!node.isTextblock) return true;
    lines.push(position + 1);
    const text = blockText(node);
    for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) lines.push(position + i + 2);
    if (node.type.name === "heading")
      headings.push({ text: node.textContent.trim() || "Untitled heading", level: Number(node.attrs.level), position });
    return false;
  });
  const text = documentText(area === null ? doc : doc.cut(0, area));
  return { lines, characters: codePointLength(text), words: wordCount(text), headings };
}

function viaIndex(doc: Node) {
  const index = blockIndex(doc);
  const lines = Array.from({ length: index.lineCount }, (_, i) => index.lineStart(i));
  return {
    lines,
    characters: index.characters,
    words: index.words,
    headings: index.headings().map(({ text, level, position }) => ({ text, level, position })),
  };
}

const PIECES = [
  "# Title one",
  "Some *prose* with `code` and a [link](x).",
  "two\\\nlines",
  "- a\n- b\n  - nested",
  "1. first\n2. second",
  "> ## quoted heading\n> text",
  "```js\nlet a;\nlet b;\n```",
  "| h | i |\n| - | - |\n| c | d |",
  "---",
  "### ",
  "![image](p.png) after",
];

type Edit = { at: number; kind: "insert" | "delete" | "split" | "break"; text: string; length: number };

function apply(state: EditorState, edit: Edit): EditorState {
  const size = state.doc.content.size;
  const $at = state.doc.resolve(Math.min(edit.at % (size + 1), size));
  if (!$at.parent.inlineContent) return state;
  const tr = state.tr.setSelection(TextSelection.create(state.doc, $at.pos));
  if (edit.kind === "insert") tr.insertText(edit.text);
  else if (edit.kind === "delete") tr.delete($at.pos, Math.min($at.end(), $at.pos + edit.length));
  else if (edit.kind === "split" && !$at.parent.type.spec.code && canSplit(state.doc, $at.pos))
    tr.split($at.pos);
  else if (edit.kind === "break") {
    const hardBreak = state.schema.nodes.hardbreak;
    if (hardBreak && $at.parent.type.name !== "code_block") tr.replaceSelectionWith(hardBreak.create());
  }
  return state.apply(tr);
}

describe("block index", () => {
  it("after any sequence of edits equals the answers from the whole document", async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.constantFrom(...PIECES), { minLength: 1, maxLength: 8 }),
        fc.array(
          fc.record({
            at: fc.nat(2000),
            kind: fc.constantFrom<Edit["kind"]>("insert", "delete", "split", "break"),
            text: fc.constantFrom("x", " word ", "😀", "\n", "# "),
            length: fc.integer({ min: 1, max: 6 }),
          }),
          { maxLength: 12 },
        ),
        async (pieces, edits) => {
          let state = EditorState.create({ doc: await parseMarkdown(pieces.join("\n\n")) });
          // Each document value along the way is indexed, so later ones reuse earlier blocks.
          expect(viaIndex(state.doc)).toEqual(fromScratch(state.doc));
          for (const edit of edits) {
            state = apply(state, edit);
            expect(viaIndex(state.doc)).toEqual(fromScratch(state.doc));
          }
        },
      ),
      { numRuns: 60 },
    );
  });

  it("counts lines at or before a position across blocks without lines", async () => {
    const doc = await parseMarkdown("a\n\n---\n\nb\\\nc\n");
    const index = blockIndex(doc);
    const positions = Array.from({ length: doc.content.size + 1 }, (_, p) => p);
    const starts = viaIndex(doc).lines as number[];
    expect(positions.map((p) => index.linesAtOrBefore(p))).toEqual(
      positions.map((p) => starts.filter((start) => start <= p).length),
    );
    expect([index.lineStart(-1), index.lineStart(3)]).toEqual([undefined, undefined]);
  });
});

describe("leading text", () => {
  it.each([
    ["", ""],
    ["one two", "one two"],
    ["\n\n\n\na b\n\nc d e\n\nf g h\n\ni j\n", "a b c d e"],
    ["word\\\nnext and more words here\n\nlast\n", "word next and more w"],
  ])("of %j names the tab like the whole text", async (markdown, title) => {
    const doc = await parseMarkdown(markdown);
    expect(tabTitleFromText(leadingText(doc, 5))).toBe(tabTitleFromText(documentText(doc)));
    expect(tabTitleFromText(leadingText(doc, 5))).toBe(title || "Untitled");
  });

  it("stops reading after the words it needs", async () => {
    const doc = await parseMarkdown(`a b c d e f\n\n${"tail\n\n".repeat(50)}`);
    expect(leadingText(doc, 5)).toBe("a b c d e f");
  });
});
