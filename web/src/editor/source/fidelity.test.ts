// What the editor writes back: unedited files byte for byte, the serialiser's meaning
// over the CommonMark examples, and one-word edits that stay inside their block.

import { createRequire } from "node:module";
import { HtmlRenderer, Parser } from "commonmark";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { markdownTools, type MarkdownTools } from "../testing/markdownTools";
import { blockLines } from "../testing/blockLines";

interface Example {
  markdown: string;
  number: number;
}
const { tests: examples } = createRequire(import.meta.url)("commonmark-spec") as {
  tests: Example[];
};

const samples = Object.entries(
  import.meta.glob<string>("./samples/*.md", { query: "?raw", import: "default", eager: true }),
).map(([path, text]) => [path.replace("./samples/", ""), text] as const);

const reader = new Parser();
const renderer = new HtmlRenderer();
const html = (markdown: string) => renderer.render(reader.parse(markdown));

let fixture: Fixture | undefined;
let tools: MarkdownTools;
let toolFixture: Fixture;
beforeAll(async () => {
  toolFixture = await openFixture("");
  tools = markdownTools(toolFixture.session);
}, 30_000);
afterAll(() => closeFixture(toolFixture));
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

describe("the CommonMark examples", () => {
  it("all read back byte for byte from an unedited document", () => {
    const changed = examples
      .filter(({ markdown }) => tools.memory.serialize(tools.parse(markdown), tools.write) !== markdown)
      .map(({ number }) => number);
    expect(changed).toEqual([]);
  }, 60_000);

  // As when a block is rewritten after an edit: an unedited block is written as read.
  it("keep their meaning through the serialiser alone", () => {
    const lost = examples
      .filter(({ markdown }) => html(tools.serializeWhole(tools.parse(markdown))) !== html(markdown))
      .map(({ number }) => number);
    expect(lost).toEqual([]);
  }, 60_000);
});

/** The lines of `before` that differ from `after`, as a range of line indexes. */
function changedLines(before: string, after: string): [number, number] {
  const a = before.split("\n");
  const b = after.split("\n");
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let end = 0;
  while (end < a.length - start && end < b.length - start && a.at(-1 - end) === b.at(-1 - end)) end++;
  return [start, a.length - end];
}

type Edit = "replace" | "italic";

/**
 * Replaces the first word of six letters or more in a top-level block of `type`, or
 * makes it italic (a formatting step, which moves no positions).
 */
function editOneWord(fixture: Fixture, type: string, edit: Edit): number | null {
  const { view } = fixture.session;
  let found: { index: number; from: number; to: number } | null = null;
  view.state.doc.forEach((block, offset, index) => {
    if (found || block.type.name !== type) return;
    block.descendants((node, pos) => {
      const word = found ? null : /[A-Za-z]{6,}/.exec(node.text ?? "");
      if (node.isText && word) {
        const from = offset + 1 + pos + word.index;
        found = { index, from, to: from + word[0].length };
      }
      return !found;
    });
  });
  if (found === null) return null;
  const { index, from, to } = found;
  const { tr, schema } = view.state;
  view.dispatch(
    edit === "replace"
      ? tr.insertText("changed", from, to)
      : tr.addMark(from, to, schema.marks["emphasis"]!.create()),
  );
  return index;
}

describe("real-world files", () => {
  it.each(samples)("%s opens unmodified and saves byte for byte", async (_name, text) => {
    fixture = await openFixture(text);
    expect(fixture.session.baselineMarkdown).toBe(text);
    expect(fixture.session.getMarkdown()).toBe(text);
  }, 30_000);

  it.each(samples)("%s keeps its content through the serialiser alone", (_name, text) => {
    const doc = tools.parse(text);
    expect(tools.parse(tools.serializeWhole(doc)).eq(doc)).toBe(true);
  });

  const edits = samples.flatMap(([name, text]) =>
    (["replace", "italic"] as const).map((edit) => [name, edit, text] as const),
  );
  it.each(edits)("%s: a one-word edit (%s) changes only the lines of its block", async (_name, edit, text) => {
    const edited: string[] = [];
    for (const type of ["paragraph", "bullet_list", "ordered_list", "table", "blockquote"]) {
      fixture = await openFixture(text);
      const index = editOneWord(fixture, type, edit);
      if (index !== null) {
        const written = fixture.session.getMarkdown();
        expect(written).not.toBe(text);
        const [from, to] = changedLines(text, written);
        const [first, end] = blockLines(fixture, text, index);
        expect([from, to, type]).toEqual([Math.max(from, first), Math.min(to, end), type]);
        edited.push(type);
      }
      await closeFixture(fixture);
      fixture = undefined;
    }
    expect(edited).not.toEqual([]);
  }, 60_000);

  // The nested lists switch from "-" to "*" at one level, which starts a new list.
  it("a one-word edit in a list with mixed nested bullets changes only its line", async () => {
    const text = samples.find(([name]) => name === "nested-list-markers.md")![1];
    fixture = await openFixture(text);
    expect(editOneWord(fixture, "bullet_list", "replace")).not.toBeNull();
    const written = fixture.session.getMarkdown();
    const [from, to] = changedLines(text, written);
    expect([from, to]).toEqual([2, 3]);
    expect(written.split("\n")[2]).toMatch(/^- \*\*changed fast\*\* – /);
  }, 30_000);
});
