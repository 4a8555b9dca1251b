import fc from "fast-check";
import type { Node } from "@milkdown/kit/prose/model";
import { TextSelection, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { closeHistory, redo, undo } from "@milkdown/kit/prose/history";
import { afterEach, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { isTypingArea } from "../text/typingArea";
import { linesOf } from "../lines/lineModel";
import { goToLine, goToLineValue } from "../lines/goToLine";
import { extractHeadings } from "../outline/extractHeadings";
import { goToHeading } from "../outline/goToHeading";
import { findMatches, inFarRun } from "../search/findMatches";
import { findStep, loadSearchTargets, replaceAllMatches } from "../search/searchCommands";
import { DEFAULT_SEARCH_OPTIONS } from "../search/searchOptions";
import { isFarRun, LIST_CUT_FROM, PARAGRAPH_CUT_FROM, scanBlocks } from "./farRuns";
import { blockStoreOf } from "./sourceMemory";

const fixtures: Fixture[] = [];
afterEach(async () => {
  for (const fixture of fixtures.splice(0)) await closeFixture(fixture);
});

const LENGTHS = { head: 120, run: 90 };

async function progressive(text: string): Promise<Fixture> {
  const fixture = await openFixture(text, text, { farRunsFrom: 0, farRunLengths: LENGTHS });
  fixtures.push(fixture);
  return fixture;
}

async function whole(text: string): Promise<Fixture> {
  const fixture = await openFixture(text, text);
  fixtures.push(fixture);
  return fixture;
}

const farRuns = (doc: Node) => {
  let count = 0;
  doc.forEach((block) => void (count += isFarRun(block) ? 1 : 0));
  return count;
};

// What the page does while idle after opening.
function readAll(fixture: Fixture): Promise<void> {
  const { view } = fixture.session;
  return new Promise((done) => blockStoreOf(view.state)!.readInBackground(view.state.doc, done, () => false));
}

function loadAll(fixture: Fixture): void {
  const { view } = fixture.session;
  const tr = view.state.tr;
  blockStoreOf(view.state)!.loadAll(tr);
  view.dispatch(tr);
}

const SAMPLE = [
  "# Notes",
  "First paragraph with a [reference][far] link.",
  "```js\nconst a = 1;\n\nfunction b() {}\n```",
  "Middle paragraph number one, long enough to fill a run.",
  "<!-- a comment\n\nwith a blank line -->",
  "- item one\n- item two\n\n  continued item two",
  "Later paragraph with the [reference][far] link again.",
  "[far]: https://example.com/far",
  "Last paragraph.",
].join("\n\n") + "\n";

describe("a document opened progressively", () => {
  it("finds block starts outside fences and comments, and the labels defined", () => {
    const { cuts, labels } = scanBlocks(SAMPLE);
    const starts = cuts.map((cut) => SAMPLE.slice(cut, cut + 12));
    expect(starts).not.toContain("function b()");
    expect(starts).not.toContain("with a blank");
    expect(starts).not.toContain("  continued ");
    expect(starts).toContain("Later paragr");
    expect([...labels.links]).toEqual(["far"]);
  });

  it("holds far runs, writes the file byte for byte, and loads them as no edit", async () => {
    const fixture = await progressive(SAMPLE);
    const { view } = fixture.session;
    expect(farRuns(view.state.doc)).toBeGreaterThan(1);
    expect(fixture.session.getMarkdown()).toBe(SAMPLE);
    const before = view.state.doc;
    loadAll(fixture);
    expect(farRuns(view.state.doc)).toBe(0);
    expect(view.state.doc.toString()).toBe((await whole(SAMPLE)).session.view.state.doc.toString());
    expect(view.state.doc).not.toBe(before);
    expect(fixture.session.getMarkdown()).toBe(SAMPLE);
    expect(fixture.edits()).toBe(0);
    // No undo step: nothing to undo.
    expect(undo(view.state, view.dispatch)).toBe(false);
  });

  it("changes only the edited block's lines when the edit lands in a far run loaded for it", async () => {
    const fixture = await progressive(SAMPLE);
    const { view } = fixture.session;
    const tr = view.state.tr;
    blockStoreOf(view.state)!.load(tr, view.state.doc.content.size - 3, view.state.doc.content.size);
    view.dispatch(tr);
    let at = -1;
    view.state.doc.descendants((node, pos) => {
      if (node.isText && node.text?.startsWith("Last")) at = pos + 4;
      return at < 0;
    });
    view.dispatch(view.state.tr.insertText(" edited", at));
    expect(fixture.session.getMarkdown()).toBe(SAMPLE.replace("Last paragraph", "Last edited paragraph"));
  });
});

// A long text opened in many far runs, which writes itself byte for byte before they are
// loaded and after, and counts no edit: every run loaded.
async function openInRuns(text: string): Promise<Fixture> {
  const fixture = await openFixture(text, text, { farRunsFrom: 0 });
  fixtures.push(fixture);
  expect(farRuns(fixture.session.view.state.doc)).toBeGreaterThan(5);
  expect(fixture.session.getMarkdown()).toBe(text);
  loadAll(fixture);
  expect(fixture.session.getMarkdown()).toBe(text);
  expect(fixture.edits()).toBe(0);
  return fixture;
}

// One bullet list longer than a list is read whole: its items, tight or loose.
const longList = (item: (n: number) => string, gap = "\n") => {
  const items: string[] = [];
  for (let n = 0, length = 0; length < 3 * LIST_CUT_FROM; n++) {
    items.push(item(n));
    length += items.at(-1)!.length + gap.length;
  }
  return `${items.join(gap)}\n`;
};
const LISTS = [
  ["tight, with nested items", longList((n) => `- item ${n} of a long list\n  - nested ${n}`)],
  ["loose, with a second paragraph", longList((n) => `* item ${n}\n\n  more of item ${n}`, "\n\n")],
  ["right after a heading", `# Items\n${longList((n) => `- item ${n}`)}`],
] as const;

describe("a long list", () => {
  const itemCuts = (text: string) => scanBlocks(text).cuts.filter((cut) => cut > 0);

  it.each(LISTS)("is cut between items at the margin past its first part: %s", (_name, text) => {
    const cuts = itemCuts(text);
    expect(cuts.length).toBeGreaterThan(10);
    expect(cuts[0]).toBeGreaterThanOrEqual(LIST_CUT_FROM);
    expect(cuts.every((cut) => /^(?:[*-] |\d+\. )/.test(text.slice(cut)) && text[cut - 1] === "\n")).toBe(true);
  });

  it.each([
    ["a shorter list", "- a\n".repeat(LIST_CUT_FROM / 8)],
    ["items after a line that may begin an HTML block", `- a\n <div>\n${"- a\n".repeat(LIST_CUT_FROM / 2)}`],
    ["items in an HTML block", `<div>\n${"- a\n".repeat(LIST_CUT_FROM / 2)}`],
    ["numbered lines after a paragraph, which go on with it", `Text\n${"2. a\n".repeat(LIST_CUT_FROM / 2)}`],
    ["items of another marker", `- a\n${"2. a\n".repeat(LIST_CUT_FROM / 2)}`],
    ["thematic breaks", `- a\n${"- - -\n".repeat(LIST_CUT_FROM / 2)}`],
    ["a numbered list", longList((n) => `${n + 1}. step ${n} of the long list`)],
  ])("is not cut: %s", (_name, text) => {
    expect(itemCuts(text)).toEqual([]);
  });

  it.each(LISTS)("opens in runs, writes itself byte for byte, and an edited far item changes its own line: %s", async (_name, text) => {
    const fixture = await openInRuns(text);
    const { view } = fixture.session;
    // A word of an item in the middle of the list and the last item's.
    const texts: [number, string][] = [];
    view.state.doc.descendants((node, pos) => {
      if (node.isText) texts.push([pos, node.text!]);
      return true;
    });
    const edited = [texts[Math.floor(texts.length / 2)]!, texts.at(-1)!];
    for (const [at] of edited.toReversed()) view.dispatch(view.state.tr.insertText("edited ", at));
    const lines = text.split("\n");
    const changed = fixture.session.getMarkdown().split("\n");
    expect(changed.length).toBe(lines.length);
    expect(changed.filter((line, i) => line !== lines[i])).toEqual(
      edited.map(([, item]) => lines.find((line) => line.endsWith(item))!.replace(item, `edited ${item}`)),
    );
  });
});

// One paragraph of `length` characters or more, a line at a time.
const longParagraph = (line: (n: number) => string, length = 3 * PARAGRAPH_CUT_FROM, eol = "\n") => {
  const lines: string[] = [];
  for (let n = 0, size = 0; size < length; n++) {
    lines.push(line(n));
    size += lines.at(-1)!.length + eol.length;
  }
  return lines.join(eol);
};
const paragraphLine = (n: number) => `line ${n} of a paragraph that never ends, with a_name in it`;

describe("a long paragraph", () => {
  const lineCuts = (text: string) => scanBlocks(text).cuts.filter((cut) => cut > 0);

  it.each([
    ["of plain lines", `${longParagraph(paragraphLine)}\n`],
    ["after a heading, with Windows line ends", `# Log\n\n${longParagraph(paragraphLine, undefined, "\r\n")}\r\n`],
    ["with markup past its first part", `${longParagraph(paragraphLine)}\n*one* | two\n${longParagraph(paragraphLine, 1000)}\n`],
  ])("is cut between lines past its first part: %s", (_name, text) => {
    const cuts = lineCuts(text).filter((cut) => cut > text.indexOf("line 0"));
    expect(cuts.length).toBeGreaterThan(10);
    expect(cuts[0]).toBeGreaterThanOrEqual(PARAGRAPH_CUT_FROM);
    expect(cuts.every((cut) => /^line \d+ /.test(text.slice(cut)) && text[cut - 1] === "\n")).toBe(true);
    // Nothing after the first markup.
    const markup = text.indexOf("*one*");
    expect(cuts.every((cut) => markup < 0 || cut <= markup)).toBe(true);
  });

  it("is cut between the lines of a paragraph of more lines than a call takes arguments", () => {
    const text = `${longParagraph((n) => `w ${n}`, 2 * 1024 * 1024)}\n`;
    expect(lineCuts(text).length).toBeGreaterThan(200_000);
  });

  it.each([
    ["a shorter paragraph", `${longParagraph(paragraphLine, PARAGRAPH_CUT_FROM / 2)}\n`],
    ["one that ends as a setext heading", `${longParagraph(paragraphLine)}\n===\n\nText.\n`],
    ["one that ends as a level-two setext heading", `${longParagraph(paragraphLine)}\n---\n`],
    ["one with emphasis opened on its first line", `*${longParagraph(paragraphLine)}*\n`],
    ["lines that end in hard breaks", `${longParagraph((n) => `${paragraphLine(n)}  `)}\n`],
    ["lines that do not start with a letter", `${longParagraph((n) => `(${paragraphLine(n)})`)}\n`],
    ["lines in an HTML block", `<div>\n${longParagraph(paragraphLine)}\n`],
    ["lines in a quote", `> ${longParagraph(paragraphLine)}\n`],
  ])("is not cut: %s", (_name, text) => {
    // What follows the paragraph may start a run.
    const end = text.search(/\n(?:===|---)\n|$/);
    expect(lineCuts(text).filter((cut) => cut < end)).toEqual([]);
  });

  // The paragraph's lines after the row are the table's rows.
  it.each(["--- | ---", ":-:", "-:"])("is not cut past a table's delimiter row %j", (row) => {
    const text = `${longParagraph(paragraphLine)}\nname\n${row}\n${longParagraph(paragraphLine)}\n`;
    const cuts = lineCuts(text);
    expect(cuts.length).toBeGreaterThan(10);
    expect(cuts.at(-1)).toBeLessThanOrEqual(text.indexOf("name\n"));
  });

  // A long paragraph between two short ones, and the start of a part of it in the middle
  // with that part's first line.
  const PARAGRAPH = `Intro.\n\n${longParagraph(paragraphLine)}\n\nThe end.\n`;
  const middlePart = (doc: Node): [number, string] => {
    const starts: number[] = [];
    doc.forEach((block, offset) => void (block.type.name === "paragraph" && starts.push(offset + 1)));
    const at = starts[Math.floor(starts.length / 2)]!;
    return [at, doc.resolve(at).parent.textContent.split("\n")[0]!];
  };

  it("opens in runs, reads as the whole paragraph, writes itself byte for byte, and an edit changes its own line", async () => {
    const text = PARAGRAPH;
    const fixture = await openInRuns(text);
    const { view } = fixture.session;
    // The same lines as the paragraph read whole, each block a part of it.
    const read = await whole(text);
    const lines = (doc: Node) => doc.textBetween(0, doc.content.size, "\n").split("\n");
    expect(lines(view.state.doc)).toEqual(lines(read.session.view.state.doc));
    // A word at the start of a part in the middle.
    const [at, first] = middlePart(view.state.doc);
    view.dispatch(view.state.tr.insertText("edited ", at));
    const before = text.split("\n");
    const after = fixture.session.getMarkdown().split("\n");
    expect(after.filter((line, i) => line !== before[i])).toEqual([`edited ${first}`]);
    expect(after.length).toBe(before.length);
  });

  // As on the paragraph read whole, the line end between two parts goes and the lines join.
  it.each([
    ["a deletion over the line end between two parts", "delete", 4],
    ["the line end deleted at the start of a part", "join", 0],
  ])("keeps its lines one paragraph after %s", async (_name, kind, around) => {
    const text = PARAGRAPH;
    const fixture = await openFixture(text, text, { farRunsFrom: 0 });
    fixtures.push(fixture);
    loadAll(fixture);
    const { view } = fixture.session;
    const [at, first] = middlePart(view.state.doc);
    const line = text.indexOf(`\n${first}\n`) + 1;
    const tr = view.state.tr;
    if (kind === "delete") tr.delete(at - 2 - around, at + around);
    else tr.join(at - 1);
    view.dispatch(tr);
    expect(fixture.session.getMarkdown()).toBe(text.slice(0, line - 1 - around) + text.slice(line + around));
  });
});

// Many runs: a heading, a needle and a numbered line in each part of the file.
const LONG =
  Array.from(
    { length: 40 },
    (_, i) => `## Part ${i}\n\nParagraph ${i} holds a needle and *more* words.\n\n- item ${i}\n- needle ${i}`,
  ).join("\n\n") + "\n\nThe last block.\n";

describe("whole-document features over far runs", () => {
  it("count, step to and replace every match, and save the replaced text", async () => {
    const fixture = await progressive(LONG);
    const { view } = fixture.session;
    const options = { ...DEFAULT_SEARCH_OPTIONS, query: "needle", replacement: "pin" };
    expect(findMatches(view.state.doc, options)).toHaveLength(80);
    // Backwards from the start wraps to the last match, in the last far run.
    expect(findStep(view.state, options, false, view.dispatch)).toBe("Wrapped · Match 80 of 80");
    const { from, to } = view.state.selection;
    expect(view.state.doc.textBetween(from, to)).toBe("needle");
    expect(view.state.doc.textBetween(from - 2, to + 3)).toBe("- needle 39".slice(2));
    expect(fixture.edits()).toBe(0);
    // Only the runs that hold a match are loaded.
    const runs = farRuns(view.state.doc);
    loadSearchTargets(view, options, "all");
    expect(findMatches(view.state.doc, options).some((match) => inFarRun(view.state.doc, match))).toBe(false);
    expect(farRuns(view.state.doc)).toBeGreaterThan(0);
    expect(farRuns(view.state.doc)).toBeLessThan(runs);
    expect(replaceAllMatches(view.state, options, view.dispatch)).toBe("Replaced 80 matches");
    expect(fixture.session.getMarkdown()).toBe(LONG.replaceAll("needle", "pin"));
    undo(view.state, view.dispatch);
    expect(fixture.session.getMarkdown()).toBe(LONG);
  });

  it("list the headings of far runs before they are read, and jump to one", async () => {
    const filler = "A paragraph long enough to fill the first screen of this small test ".repeat(3);
    const parts = (from: number, to: number) =>
      Array.from({ length: to - from }, (_, i) => `### Far ${from + i}\n\nWords of part ${from + i}.`);
    const text = [
      "# Top",
      filler,
      "```\n# not a heading\n```",
      "<!--\n# not one either\n-->",
      "<!-- a comment on its line -->\n---",
      "Setext title\nover two lines\n===",
      "Second level\n---",
      "## Closed *marked* `code` [linked](https://example.com) heading ##",
      "- ## Listed heading",
      // A list item's text under a rule is no heading; text that starts like a marker is.
      "- listed text\n---",
      "1.x and +y\n===",
      ...parts(0, 20),
      // A setext heading in a quote needs a parse: the outline learns it once its run is
      // read, and the heading after it in the same run is still the one jumped to.
      "> Quoted title\n> ===",
      "### Target",
      ...parts(20, 30),
    ].join("\n\n") + "\n";
    const fixture = await progressive(text);
    const { view } = fixture.session;
    const runs: string[] = [];
    view.state.doc.forEach((block) => void (isFarRun(block) && runs.push(block.attrs["source"] as string)));
    expect(runs.some((source) => source.includes("> ===") && source.includes("### Target"))).toBe(true);
    const entries = (doc: Node) => extractHeadings(doc).map((h) => `${h.level} ${h.text}`);
    const exact = entries((await whole(text)).session.view.state.doc);
    expect(entries(view.state.doc)).toEqual(exact.filter((h) => h !== "1 Quoted title"));
    for (const target of ["Target", "Far 25"]) {
      const index = extractHeadings(view.state.doc).findIndex((h) => h.text === target);
      goToHeading(view, extractHeadings(view.state.doc)[index]!.position, index);
      expect(view.state.selection.$from.parent.textContent).toBe(target);
    }
    await readAll(fixture);
    expect(entries(view.state.doc)).toEqual(exact);
    expect(fixture.edits()).toBe(0);
  });

  it("go to the line the status bar names once the file is read, also before it is", async () => {
    // Blank lines inside code are lines of the editor that a run's estimate leaves out.
    const text =
      Array.from({ length: 30 }, (_, i) => `## Part ${i}\n\n\`\`\`\nfirst ${i}\n\n\nlast ${i}\n\`\`\`\n\nAfter ${i}.`).join("\n\n") + "\n";
    const fixture = await progressive(text);
    const { view } = fixture.session;
    const line = 100;
    expect(goToLine(view.state, line, view.dispatch)).toBe(true);
    const landed = view.state.selection.$from.parent.textContent;
    await readAll(fixture);
    expect(goToLineValue(view.state).current).toBe(line);
    const exact = (await whole(text)).session.view;
    goToLine(exact.state, line, exact.dispatch);
    expect(landed).toBe(exact.state.selection.$from.parent.textContent);
  });

  it("go to the last line, jump to the last heading, and Ctrl+End, loading only what they need", async () => {
    const fixture = await progressive(LONG);
    await readAll(fixture);
    const { view } = fixture.session;
    const lines = linesOf(view.state.doc);
    const wholeLines = linesOf((await whole(LONG)).session.view.state.doc);
    expect(lines.lineCount).toBe(wholeLines.lineCount);
    expect(goToLine(view.state, lines.lineCount, view.dispatch)).toBe(true);
    expect(view.state.selection.$from.parent.textContent).toBe("The last block.");
    const headings = extractHeadings(view.state.doc);
    expect(headings.map((heading) => heading.text)).toEqual(
      extractHeadings(fixtures.at(-1)!.session.view.state.doc).map((heading) => heading.text),
    );
    goToHeading(view, headings.at(-2)!.position, headings.length - 2);
    expect(view.state.selection.$from.parent.textContent).toBe("Part 38");
    expect(farRuns(view.state.doc)).toBeGreaterThan(0);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1)));
    const fresh = await progressive(LONG);
    const key = new KeyboardEvent("keydown", { key: "End", ctrlKey: true });
    fresh.session.view.someProp("handleKeyDown", (handle) => handle(fresh.session.view, key));
    expect(fresh.session.view.state.selection.$head.parent.textContent).toBe("The last block.");
    expect(fresh.session.getMarkdown()).toBe(LONG);
    expect(fixture.edits() + fresh.edits()).toBe(0);
  });

  it("select all and cut, then undo; print and the text hold the last block", async () => {
    const printed: Node[] = [];
    const fixture = await openFixture(LONG, LONG, {
      farRunsFrom: 0,
      farRunLengths: LENGTHS,
      printDocument: async (doc) => void printed.push(doc),
    });
    fixtures.push(fixture);
    const { session } = fixture;
    await session.print({} as never, "Title");
    expect(printed[0]!.lastChild?.textContent).toBe("The last block.");
    expect(farRuns(printed[0]!)).toBe(0);
    expect(session.text().endsWith("needle 39\nThe last block.")).toBe(true);
    session.selectAll();
    session.deleteSelection();
    expect(session.getMarkdown()).toBe("");
    undo(session.view.state, session.view.dispatch);
    expect(session.getMarkdown()).toBe(LONG);
  });
});

// ---- Progressive and whole loads give the same Markdown through the same edits ----

const word = fc.constantFrom("alpha", "beta", "gamma", "délta", "x_y", "a*b", "`c`", "2)");
const words = fc.array(word, { minLength: 1, maxLength: 5 }).map((w) => w.join(" "));
const inline = fc.oneof(words, words.map((w) => `*${w}*`), words.map((w) => `**${w}**`), fc.constantFrom("[ref][]", "[the\nREF]"));
const line = fc.array(inline, { minLength: 1, maxLength: 3 }).map((parts) => parts.join(" "));
const block = fc.oneof(
  line,
  fc.tuple(line, line).map(([a, b]) => `${a}\n${b}`),
  fc.tuple(fc.integer({ min: 1, max: 3 }), line).map(([level, text]) => `${"#".repeat(level)} ${text}`),
  fc.tuple(fc.constantFrom("-", "*", "1."), line, line).map(([m, a, b]) => `${m} ${a}\n${m} ${b}`),
  fc.tuple(line, line).map(([a, b]) => `- ${a}\n\n  ${b}`),
  words.map((w) => `\`\`\`\n${w}\n\n${w}\n\`\`\``),
  line.map((text) => `> ${text}`),
  fc.constantFrom("---", "<div>\nraw\n</div>", "| a | b |\n|---|---|\n| 1 | 2 |"),
);
// The definition, when there is one, comes last: the references before it stand in
// other runs. (Between two lists it meets a fault of the block memory of its own.)
const documents = fc
  .tuple(
    fc.array(fc.tuple(block, fc.constantFrom("\n\n", "\n\n\n")), { minLength: 6, maxLength: 16 }),
    fc.boolean(),
  )
  .map(
    ([blocks, defined]) =>
      blocks.map(([b, s]) => b + s).join("").trimEnd() + (defined ? "\n\n[ref]: https://example.com/ref\n\n[The Ref]: /the" : "") + "\n",
  );

type Op =
  | { kind: "type" | "delete" | "split" | "bold" | "dropBlock"; block: number; at: number }
  | { kind: "undo" | "redo" }
  | { kind: "load"; run: number };

const ops = fc.array(
  fc.oneof(
    fc.record({
      kind: fc.constantFrom("type", "delete", "split", "bold", "dropBlock"),
      block: fc.nat(40),
      at: fc.double({ min: 0, max: 1, noNaN: true }),
    }) as fc.Arbitrary<Op>,
    fc.record({ kind: fc.constantFrom("undo", "redo") }) as fc.Arbitrary<Op>,
    fc.record({ kind: fc.constant("load"), run: fc.nat(20) }) as fc.Arbitrary<Op>,
  ),
  { maxLength: 8 },
);

// The `n`-th text block (modulo their number) of the document, loading far runs before
// it as needed: [position of its start, its size].
function textBlock(fixture: Fixture, n: number): [number, number] | null {
  const { view } = fixture.session;
  for (;;) {
    const { doc } = view.state;
    const blocks: [number, number][] = [];
    let far = -1;
    doc.descendants((node, pos) => {
      if (far >= 0) return false;
      if (isFarRun(node)) {
        far = pos;
        return false;
      }
      // The package's empty paragraph after a last list, rule or code block comes with the
      // first transaction, which here may be a load.
      // A last empty paragraph is never written; the progressive document may keep one
      // after a run that ends in definitions only.
      const trailing = doc.lastChild === node && (isTypingArea(doc, node) || (node.type.name === "paragraph" && node.content.size === 0));
      if (node.isTextblock && !trailing)
        blocks.push([pos, node.content.size]);
      return !node.isTextblock;
    });
    if (far < 0 || blocks.length > n) {
      if (blocks.length === 0) return null;
      return blocks[far < 0 ? n % blocks.length : n]!;
    }
    const tr = view.state.tr;
    blockStoreOf(view.state)!.load(tr, far, far + 1);
    view.dispatch(tr);
  }
}

// The same edits on the document read whole (`left`, where loads mean nothing) and on
// the one read in parts (`right`, checked first by `opened`) give the same Markdown.
// Both are closed after.
async function expectSameEdits(left: Fixture, right: Fixture, edits: readonly Op[], opened: () => void): Promise<void> {
  // A first transaction, as any click makes: the package's empty paragraph after a last
  // list or rule comes with it in both.
  for (const { session } of [left, right]) session.view.dispatch(session.view.state.tr);
  try {
    opened();
    for (const op of edits) {
      if (op.kind !== "load") apply(left, op);
      apply(right, op);
    }
    expect(right.session.getMarkdown()).toBe(left.session.getMarkdown());
  } finally {
    await closeFixture(left);
    await closeFixture(right);
    fixtures.splice(fixtures.indexOf(left), 1);
    fixtures.splice(fixtures.indexOf(right), 1);
  }
}

function apply(fixture: Fixture, op: Op): void {
  const { view } = fixture.session;
  const run = (command: (state: EditorState, dispatch: (tr: Transaction) => void) => boolean) =>
    void command(view.state, view.dispatch);
  if (op.kind === "undo") return run(undo);
  if (op.kind === "redo") return run(redo);
  if (op.kind === "load") {
    const starts: number[] = [];
    view.state.doc.forEach((node, offset) => void (isFarRun(node) && starts.push(offset)));
    if (starts.length === 0) return;
    const at = starts[op.run % starts.length]!;
    const tr = view.state.tr;
    blockStoreOf(view.state)!.load(tr, at, at + 1);
    return view.dispatch(tr);
  }
  const change = op as Extract<Op, { block: number }>;
  const found = textBlock(fixture, change.block);
  if (found === null) return;
  const [start, size] = found;
  const at = start + 1 + Math.round(change.at * size);
  const tr = closeHistory(view.state.tr);
  try {
    edit(tr, change, start, size, at);
    view.dispatch(tr);
  } catch {
    // An edit the schema refuses is refused in both documents alike.
  }
}

function edit(tr: Transaction, op: Op & { kind: string }, start: number, size: number, at: number): void {
  void size;
  if (op.kind === "type") tr.insertText("zq", at);
  else if (op.kind === "delete") tr.delete(Math.max(start + 1, at - 2), at);
  else if (op.kind === "split") {
    tr.setSelection(TextSelection.create(tr.doc, at));
    tr.split(at);
  } else if (op.kind === "bold") tr.addMark(start + 1, at, tr.doc.type.schema.marks["strong"]!.create());
  else {
    const $at = tr.doc.resolve(at);
    tr.delete($at.before(1), $at.after(1));
  }
}

// One long bullet list, written as the serialiser writes it: read in parts, the same edits
// give the same Markdown as on the list read whole (dropping a block would drop a part).
const safeWord = fc.constantFrom("alpha", "beta", "gamma", "délta");
const itemText = fc
  .array(fc.oneof(safeWord, safeWord.map((w) => `*${w}*`), safeWord.map((w) => `**${w}**`)), { minLength: 1, maxLength: 4 })
  .map((words) => words.join(" "));
const longLists = fc
  .tuple(fc.array(fc.tuple(itemText, fc.boolean()), { minLength: 40, maxLength: 40 }), fc.boolean())
  .map(([items, loose]) => {
    const lines: string[] = [];
    for (let n = 0, length = 0; length < 3 * LIST_CUT_FROM; n++) {
      const [text, nested] = items[n % items.length]!;
      lines.push(nested && n > 0 ? `- ${text} ${n}\n${loose ? "\n" : ""}  - ${text}` : `- ${text} ${n}`);
      length += lines.at(-1)!.length + 2;
    }
    return `${lines.join(loose ? "\n\n" : "\n")}\n`;
  });
const listOps = fc.array(
  fc.oneof(
    fc.record({
      kind: fc.constantFrom("type", "delete", "split", "bold"),
      block: fc.nat(3000),
      at: fc.double({ min: 0, max: 1, noNaN: true }),
    }) as fc.Arbitrary<Op>,
    fc.record({ kind: fc.constantFrom("undo", "redo") }) as fc.Arbitrary<Op>,
    fc.record({ kind: fc.constant("load"), run: fc.nat(20) }) as fc.Arbitrary<Op>,
  ),
  { maxLength: 6 },
);

describe("a long list opened in parts and edited", () => {
  it("writes the same Markdown as the same edits on the list read whole", async () => {
    await fc.assert(
      fc.asyncProperty(longLists, listOps, async (text, edits) => {
        const left = await whole(text);
        const right = await openFixture(text, text, { farRunsFrom: 0 });
        fixtures.push(right);
        await expectSameEdits(left, right, edits, () => {
          expect(left.session.getMarkdown()).toBe(text);
          expect(farRuns(right.session.view.state.doc)).toBeGreaterThan(5);
        });
      }),
      {
        numRuns: 8,
        // An edit in the first part, the next one still far: the gap between them stays.
        examples: [[longList((n) => `- item ${n}`), [{ kind: "type", block: 3, at: 0.5 }]]],
      },
    );
  }, 300_000);
});

describe("a document opened progressively and edited", () => {
  it("writes the same Markdown as the same edits on the document loaded whole", async () => {
    await fc.assert(
      fc.asyncProperty(documents, ops, async (text, edits) => {
        const [left, right] = await Promise.all([whole(text), progressive(text)]);
        await expectSameEdits(left, right, edits, () => expect(right.session.getMarkdown()).toBe(text));
      }),
      {
        numRuns: 40,
        examples: [
          // A heading typed in, then a quoted list that cannot follow a paragraph: kept.
          ["> *alpha*\n\n<div>\nraw\n</div>\n\n*alpha*\n\n> [ref][]\n\n```\nalpha\n\nalpha\n```\n\n- [ref][]\n- **alpha**\n\n```\nalpha\n\nalpha\n```\n\n<div>\nraw\n</div>\n\n- **alpha**\n- [ref][]\n\nalpha\n*alpha*\n\nalpha\nalpha\n\n- **alpha alpha alpha** alpha alpha alpha alpha\n\n  alpha alpha\n\n> alpha alpha **alpha alpha alpha alpha alpha** [ref][]\n\n# **alpha alpha alpha alpha alpha**\n\n> 2) alpha **alpha**\n\n- *alpha*\n- [ref][]\n", [{ kind: "type", block: 16, at: 0 }]],
          // The package's paragraph after a far run at the end is no undo step.
          ["# *alpha*\n\n[ref][]\n\n**alpha**\n[ref][]\n\n- [ref][]\n- *alpha* alpha alpha alpha\n\nalpha [ref][] alpha alpha\n*alpha alpha*\n\n\n# **alpha**\n", [{ kind: "type", block: 0, at: 0 }, { kind: "undo" }, { kind: "undo" }, { kind: "redo" }]],
          // The package's paragraph after a last list stays once the list is gone.
          ["- a\n\n  b\n\nalpha\n\n- **alpha**\n- 2) alpha\n\n> alpha [ref][]\n\n- c\n- d\n\n# alpha\n\n- alpha\n- **alpha**\n", [{ kind: "dropBlock", block: 22, at: 0 }, { kind: "type", block: 10, at: 0 }]],
          // Front matter that holds blank lines ends past the first screen's first cut.
          ["---\n\n```\nalpha\n\nalpha\n```\n\n- [ref][]\n\n> *alpha*\n\n---\n\n# [ref][]\n", [{ kind: "type", block: 0, at: 0 }]],
        ],
      },
    );
  }, 120_000);
});
