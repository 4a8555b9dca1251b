import fc from "fast-check";
import type { Node } from "@milkdown/kit/prose/model";
import { TextSelection, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { closeHistory, redo, undo } from "@milkdown/kit/prose/history";
import { afterEach, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { isTypingArea } from "../text/typingArea";
import { isFarRun, scanBlocks } from "./farRuns";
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

// ---- Progressive and whole loads give the same Markdown through the same edits ----

const word = fc.constantFrom("alpha", "beta", "gamma", "délta", "x_y", "a*b", "`c`", "2)");
const words = fc.array(word, { minLength: 1, maxLength: 5 }).map((w) => w.join(" "));
const inline = fc.oneof(words, words.map((w) => `*${w}*`), words.map((w) => `**${w}**`), fc.constant("[ref][]"));
const line = fc.array(inline, { minLength: 1, maxLength: 3 }).map((parts) => parts.join(" "));
const block = fc.oneof(
  line,
  fc.tuple(line, line).map(([a, b]) => `${a}\n${b}`),
  fc.tuple(fc.integer({ min: 1, max: 3 }), line).map(([level, text]) => `${"#".repeat(level)} ${text}`),
  fc.tuple(fc.constantFrom("-", "*", "1."), line, line).map(([m, a, b]) => `${m} ${a}\n${m} ${b}`),
  fc.tuple(line, line).map(([a, b]) => `- ${a}\n\n  ${b}`),
  words.map((w) => `\`\`\`\n${w}\n\n${w}\n\`\`\``),
  line.map((text) => `> ${text}`),
  fc.constantFrom("---", "<div>\nraw\n</div>", "| a | b |\n|---|---|\n| 1 | 2 |", "[ref]: https://example.com/ref"),
);
const documents = fc
  .array(fc.tuple(block, fc.constantFrom("\n\n", "\n\n\n")), { minLength: 6, maxLength: 16 })
  .map((blocks) => blocks.map(([b, s]) => b + s).join("").trimEnd() + "\n");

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
      if (node.isTextblock && !(doc.lastChild === node && isTypingArea(doc, node)))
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

describe("a document opened progressively and edited", () => {
  it("writes the same Markdown as the same edits on the document loaded whole", async () => {
    await fc.assert(
      fc.asyncProperty(documents, ops, async (text, edits) => {
        const [left, right] = await Promise.all([whole(text), progressive(text)]);
        try {
          expect(right.session.getMarkdown()).toBe(text);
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
      }),
      { numRuns: 40 },
    );
  }, 120_000);
});
