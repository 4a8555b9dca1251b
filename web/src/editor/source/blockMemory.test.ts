import fc from "fast-check";
import type { Node } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection, type Transaction } from "@milkdown/kit/prose/state";
import { canSplit } from "@milkdown/kit/prose/transform";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { markdownTools, type MarkdownTools } from "../testing/markdownTools";
import { BlockMemory } from "./blockMemory";

let fixture: Fixture;
let tools: MarkdownTools;
beforeAll(async () => {
  fixture = await openFixture("");
  tools = markdownTools(fixture.session);
}, 30_000);
afterAll(() => closeFixture(fixture));

const word = fc.constantFrom("alpha", "beta", "gamma", "délta", "x_y", "a*b", "&amp;", "`c`", "<b>", "2)");
const words = fc.array(word, { minLength: 1, maxLength: 5 }).map((w) => w.join(" "));
const inline = fc.oneof(
  words,
  words.map((w) => `*${w}*`),
  words.map((w) => `**${w}**`),
  words.map((w) => `[${w}](https://example.com/${w.length})`),
  words.map((w) => `~~${w}~~`),
);
const line = fc.array(inline, { minLength: 1, maxLength: 3 }).map((parts) => parts.join(" "));
const item = (marker: string) =>
  fc.array(line, { minLength: 1, maxLength: 3 }).map((lines) => lines.map((l) => `${marker} ${l}`).join("\n"));
const block = fc.oneof(
  line,
  fc.tuple(line, line).map(([a, b]) => `${a}\n${b}`),
  fc.tuple(fc.integer({ min: 1, max: 3 }), line).map(([level, text]) => `${"#".repeat(level)} ${text}`),
  line.map((text) => `${text}\n===`),
  fc.constantFrom("-", "*", "+", "1.", "2)").chain(item),
  fc.tuple(line, line).map(([a, b]) => `- ${a}\n  - ${b}`),
  words.map((w) => `\`\`\`js\n${w}\n\`\`\``),
  words.map((w) => `    ${w}`),
  line.map((text) => `> ${text}`),
  fc.constantFrom("---", "***", "<div>\nraw *html*\n</div>", "| a | b |\n|---|:-:|\n| 1 | 2 |", "- [ ] task\n- [x] done"),
  fc.constant("[ref]: https://example.com/ref"),
);
const separator = fc.constantFrom("\n\n", "\n\n\n", "\n");
const markdown = fc
  .tuple(
    fc.option(fc.constantFrom("---\ntitle: Notes\n---\n\n", "+++\na = 1\n+++\n"), { nil: "" }),
    fc.array(fc.tuple(block, separator), { minLength: 1, maxLength: 8 }),
    fc.constantFrom("", "\n", "\n\n"),
  )
  .map(([front, blocks, end]) => front + blocks.map(([b, s]) => b + s).join("").trimEnd() + end);

const RUNS = 150;

type Edit = (state: EditorState, seed: number) => Transaction | null;

function textPositions(doc: Node): number[] {
  const found: number[] = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) for (let i = 0; i <= node.content.size; i++) found.push(pos + 1 + i);
    return !node.isTextblock;
  });
  return found;
}

const edits: Edit[] = [
  (state, seed) => {
    const at = textPositions(state.doc);
    return at.length ? state.tr.insertText(" new", at[seed % at.length]!) : null;
  },
  (state, seed) => {
    const at = textPositions(state.doc);
    const pos = at[seed % Math.max(at.length, 1)];
    if (pos === undefined) return null;
    const $pos = state.doc.resolve(pos);
    return pos < $pos.end() ? state.tr.delete(pos, pos + 1) : null;
  },
  (state, seed) => {
    const index = seed % state.doc.childCount;
    if (state.doc.childCount < 2) return null;
    let pos = 0;
    for (let i = 0; i < index; i++) pos += state.doc.child(i).nodeSize;
    return state.tr.delete(pos, pos + state.doc.child(index).nodeSize);
  },
  (state, seed) => {
    const at = textPositions(state.doc).filter(
      (pos) => state.doc.resolve(pos).parent.type.name === "paragraph" && canSplit(state.doc, pos),
    );
    const pos = at[seed % Math.max(at.length, 1)];
    return pos === undefined ? null : state.tr.setSelection(TextSelection.create(state.doc, pos)).split(pos);
  },
];

const editList = fc.array(fc.tuple(fc.integer({ min: 0, max: edits.length - 1 }), fc.nat()), { maxLength: 4 });

function applyEdits(doc: Node, list: [number, number][]): Node {
  let state = EditorState.create({ doc, plugins: fixture.session.view.state.plugins });
  for (const [kind, seed] of list) {
    const tr = edits[kind]!(state, seed);
    if (tr) state = state.apply(tr);
  }
  return state.doc;
}

/** Replaces the first `word` in the document with `by`, as typing would. */
function replaceWord(doc: Node, word: string, by: string): Node {
  let from = -1;
  doc.descendants((node, pos) => {
    const at = node.isText ? node.text!.indexOf(word) : -1;
    if (from < 0 && at >= 0) from = pos + at;
    return from < 0;
  });
  const state = EditorState.create({ doc, plugins: fixture.session.view.state.plugins });
  return state.apply(state.tr.insertText(by, from, from + word.length)).doc;
}

function insert(doc: Node, pos: number, text: string): Node {
  const state = EditorState.create({ doc, plugins: fixture.session.view.state.plugins });
  return state.apply(state.tr.insertText(text, pos)).doc;
}

function split(doc: Node, pos: number): Node {
  const state = EditorState.create({ doc, plugins: fixture.session.view.state.plugins });
  return state.apply(state.tr.split(pos)).doc;
}

describe("block memory", () => {
  it.each([
    ["a heading's single line feed", "# Title\nSome words here.\n\n\n\nNext one.\n", "words", "# Title\nSome changed here.\n\n\n\nNext one.\n"],
    ["a paragraph before a quote", "Para text\n> quote *here*\n\n---\n", "quote", "Para text\n> changed *here*\n\n---\n"],
    ["a rule's line feed", "***\nParagraph words\n\nEnd", "words", "***\nParagraph changed\n\nEnd"],
    ["list markers and a wide gap", "- one\n- two\n\n\n* three\n", "two", "- one\n- changed\n\n\n* three\n"],
    ["an ordered list's delimiter", "3) first\n4) second\n", "second", "3) first\n4) changed\n"],
    ["front matter and the text after it", "---\ntitle: Old\n---\nBody  text\n", "Old", "---\ntitle: changed\n---\nBody  text\n"],
    [
      "an indented list's indentation",
      "  [ ISO 639-3 ]\n  * Galician by Fran (TP)\n  * Italian by Milo (TP)\n\n  [ ISO 4217 ]\n  * Romanian by Lucian (TP)\n",
      "Galician",
      "  [ ISO 639-3 ]\n  * changed by Fran (TP)\n  * Italian by Milo (TP)\n\n  [ ISO 4217 ]\n  * Romanian by Lucian (TP)\n",
    ],
    ["indented code before it", "Run:\n\n    make check\n\nPlease report failures.\n", "report", "Run:\n\n    make check\n\nPlease changed failures.\n"],
    // A heading ends at its own line: what follows it reads the same, whatever its text.
    ["a quoted list numbered from 2 after a heading", "# Title\n\n> 2) alpha\n", "Title", "# changed\n\n> 2) alpha\n"],
  ])("a one-word edit keeps %s", (_name, text, word, expected) => {
    const edited = replaceWord(tools.parse(text), word, "changed");
    expect(tools.memory.serialize(edited, tools.write)).toBe(expected);
  });

  // Found by the property below: each edited document reads back as itself.
  it.each([
    // The heading's source starts with the definition, and the reference in the item's
    // lazy line would have nothing to point to.
    [
      "a definition before a rewritten setext heading",
      "- alpha\n  - beta\n[ref]: https://example.org\n\n[ref]: https://example.com\ntitle\n===\n",
      (doc: Node) => replaceWord(doc, "title", "changed"),
    ],
    ["a definition that opens the file before a setext heading", "[ref]: https://example.com\ntitle\n===\n\n[ref]\n", (doc: Node) => replaceWord(doc, "title", "changed")],
    // After a definition a line is its title, or continues its paragraph: a lone HTML
    // tag is then inline HTML and loses its trailing space.
    ["a paragraph after a definition apart from it (not its title)", "[ref]: https://example.com\nplain words\n", (doc: Node) => replaceWord(doc, "plain words", '"quoted"')],
    ["a lone tag after a definition as an HTML block", "[ref]: https://example.com\n<b> alpha\n", (doc: Node) => split(doc, 3)],
    ["an indented line after a definition out of code", "[ref]: https://example.com\n    alpha\n", (doc: Node) => replaceWord(doc, "alpha", " new")],
    // The empty item ended before the code; with text it would take the code in.
    ["indented code after an empty item that is given text", "2)\n\n    code\n", (doc: Node) => insert(doc, 3, "new")],
    // After indented code a list numbered from 2 reads as a paragraph.
    ["indented code before a rewritten list numbered from 2", "    code\n\n2) alpha\n", (doc: Node) => insert(doc, 9, "new ")],
    // Indented, it continued the definition's paragraph; after the front matter it would be code.
    [
      "a text that followed a definition, cut from it",
      "---\ntitle: Notes\n---\n\n*alpha*\n===\n\n[ref]: https://example.com/ref\n    2)\n\n# [alpha](https://example.com/5)",
      (doc: Node) => applyEdits(doc, [[2, 1858137]]),
    ],
    // Text after a heading with a line end between them, which reads as one paragraph.
    [
      "the paragraphs around a deleted heading apart",
      "Para one\n# Title\nPara two\n",
      (doc: Node) => doc.type.create(doc.attrs, [doc.child(0), doc.child(2)]),
    ],
  ])("an edit keeps %s", (_name, text, edit) => {
    const edited = edit(tools.parse(text));
    const written = tools.memory.serialize(edited, tools.write);
    expect(tools.serializeWhole(tools.parse(written))).toBe(tools.serializeWhole(edited));
  });

  // A block that was not read (typed into the empty paragraph at the end, inserted or
  // pasted) next to definitions: its neighbours are not written with their gap, which held
  // them, and every reference to them would read back as plain text.
  it.each([
    ["typed after a closing list", "- see [x][]\n\n[x]: https://e.com/\n", (doc: Node) => doc.content.size],
    ["inserted after the last paragraph", "One [x][].\n\n[x]: https://e.com/\n", (doc: Node) => doc.content.size],
    ["inserted between a paragraph and the definitions", "One [x][].\n\n[x]: https://e.com/\n\nTwo.\n", (doc: Node) => doc.child(0).nodeSize],
    ["inserted before definitions that open the file", "[x]: https://e.com/\n\nOne [x][].\n", () => 0],
  ])("a new block %s keeps the definitions", (_name, text, at) => {
    const doc = tools.parse(text);
    const state = EditorState.create({ doc, plugins: fixture.session.view.state.plugins });
    const fresh = doc.type.schema.nodes.paragraph!.create(null, doc.type.schema.text("Fresh"));
    const written = tools.memory.serialize(state.apply(state.tr.insert(at(doc), fresh)).doc, tools.write);
    expect(written).toContain("[x]: https://e.com/");
    expect(written).toContain("Fresh");
    expect(tools.serializeWhole(tools.parse(written))).toContain("](https://e.com/)");
  });

  it("a list that comes to stand next to a list with its marker takes another", () => {
    const doc = tools.parse("- one\n\nBetween\n\n- two\n");
    const state = EditorState.create({ doc, plugins: fixture.session.view.state.plugins });
    const between = doc.child(0).nodeSize;
    const joined = state.apply(state.tr.delete(between, between + doc.child(1).nodeSize)).doc;
    const written = tools.memory.serialize(joined, tools.write);
    expect(written).toBe("- one\n\n* two\n");
    expect(tools.parse(written).childCount).toBe(2);
  });

  // Left by splitting a paragraph at its line break and deleting the first half.
  it("a paragraph holding only a line break ends the text as the serialiser does", () => {
    const { schema } = fixture.session.view.state;
    const paragraph = (content: Node) => schema.nodes["paragraph"]!.create(null, content);
    const doc = schema.nodes["doc"]!.create(null, [
      paragraph(schema.text("words")),
      paragraph(schema.nodes["hardbreak"]!.create({ isInline: true })),
    ]);
    expect(new BlockMemory().serialize(doc, tools.write)).toBe(tools.serializeWhole(doc));
  });

  it("serialising block by block without memory equals the whole-document serialisation", () => {
    fc.assert(
      fc.property(markdown, editList, (text, list) => {
        const doc = applyEdits(tools.parse(text), list);
        expect(new BlockMemory().serialize(doc, tools.write)).toBe(tools.serializeWhole(doc));
      }),
      { numRuns: RUNS },
    );
  }, 60_000);

  it("an unedited text is written back byte for byte, and edits lose nothing", () => {
    fc.assert(
      fc.property(markdown, editList, (text, list) => {
        const doc = tools.parse(text);
        expect(tools.memory.serialize(doc, tools.write)).toBe(text);
        const edited = applyEdits(doc, list);
        const written = tools.memory.serialize(edited, tools.write);
        // Read back, it is the edited document, wherever the serialiser itself can say so;
        // up to the bullets, which the writer chooses anew where two lists meet (and a
        // definition between them lies outside both).
        const bullets = (markdown: string) => markdown.replace(/^( *)[*+-](?= |$)/gm, "$1-");
        const reread = (markdown: string) => tools.serializeWhole(tools.parse(markdown));
        const whole = tools.serializeWhole(edited);
        if (reread(whole) === whole) expect(bullets(reread(written))).toBe(bullets(whole));
        // Blocks that no edit touched keep their text. Lists, code and text like "2)"
        // may be rewritten where what now stands before them would change how they read.
        const mayMerge = /_list$|^code_block$/;
        edited.forEach((node) => {
          const origin = tools.memory.originOf(node);
          if (tools.memory.isKept(node) && !mayMerge.test(node.type.name) && !/^(?: {0,3}(?:[*+-]|\d+[.)]|>)[ \t]+)*(\d|[*+-][ \t]*(\n|$))/.test(origin!.text))
            expect(written).toContain(origin!.text);
        });
      }),
      { numRuns: RUNS },
    );
  }, 60_000);
});
