// Fidelity on Markdown files the tests have not seen, on demand:
//   UNSEEN_DIR=/path/to/md/files npx vitest run --config bench/vitest.unseen.config.ts
// For each file: opened unedited it saves byte for byte; a one-word edit and a one-word
// italic edit in a block near the middle change only that block's lines and leave the
// other blocks' HTML as it was; rewritten by the serialiser alone it renders the same
// HTML (GFM, and CommonMark, which also counts a reformatted table as changed).
import { readdirSync, readFileSync } from "node:fs";
import { HtmlRenderer, Parser } from "commonmark";
import { micromark } from "micromark";
import { gfm, gfmHtml } from "micromark-extension-gfm";
import { expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../src/editor/testing/sessionFixture";
import { markdownTools } from "../src/editor/testing/markdownTools";
import { blockMemoryOf } from "../src/editor/source/sourceMemory";
import { blockLines } from "../src/editor/testing/blockLines";

const DIR = process.env["UNSEEN_DIR"] ?? "";
const reader = new Parser();
const renderer = new HtmlRenderer();
const commonmarkHtml = (markdown: string) => renderer.render(reader.parse(markdown));
// Line feeds between tags differ with the source's; they carry no meaning.
const gfmHtmlOf = (markdown: string) =>
  micromark(markdown, { allowDangerousHtml: true, extensions: [gfm()], htmlExtensions: [gfmHtml()] })
    .replace(/>[ \t]*\n\s*</g, "><")
    .trimEnd();

/** The HTML of each top-level block. */
function blocksHtml(markdown: string): string[] {
  const html: string[] = [];
  for (let node = reader.parse(markdown).firstChild; node; node = node.next) html.push(renderer.render(node));
  return html;
}

/** Where `a` and `b` differ: the first index and the end of it in `a`, and the length in `b`. */
function differing<T>(a: readonly T[], b: readonly T[]): { from: number; to: number; changed: [number, number] } {
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let end = 0;
  while (end < a.length - start && end < b.length - start && a.at(-1 - end) === b.at(-1 - end)) end++;
  return { from: start, to: a.length - end, changed: [a.length - start - end, b.length - start - end] };
}

/** Edits the first plain word of five letters or more from the middle block on. */
function editOneWord(fixture: Fixture, edit: "replace" | "italic"): number | null {
  const { view } = fixture.session;
  const memory = blockMemoryOf(view.state)!;
  const { doc } = view.state;
  const middleIndex = Math.floor(doc.childCount / 2);
  const order = [...Array(doc.childCount).keys()].sort(
    (a, b) => Number(a < middleIndex) - Number(b < middleIndex) || (a < middleIndex ? b - a : a - b),
  );
  for (const index of order) {
    const block = doc.child(index);
    if (!memory.originOf(block) || /code_block|front_matter|html/.test(block.type.name)) continue;
    let offset = 0;
    for (let i = 0; i < index; i++) offset += doc.child(i).nodeSize;
    const hit: { range?: [number, number] } = {};
    block.descendants((node, pos) => {
      const word = hit.range || node.marks.length > 0 ? null : /\b[A-Za-z]{5,}\b/.exec(node.text ?? "");
      if (node.isText && word) hit.range = [offset + 1 + pos + word.index, offset + 1 + pos + word.index + word[0].length];
      return !hit.range;
    });
    if (hit.range === undefined) continue;
    const [from, to] = hit.range;
    const { tr, schema } = view.state;
    view.dispatch(edit === "replace" ? tr.insertText("changed", from, to) : tr.addMark(from, to, schema.marks["emphasis"]!.create()));
    return index;
  }
  return null;
}

it("unseen files keep their bytes, their other blocks and their meaning", async () => {
  expect(DIR, "UNSEEN_DIR names a folder of Markdown files").not.toBe("");
  const files = readdirSync(DIR).filter((name) => /\.(md|markdown)$/i.test(name)).sort();
  const tools = await openFixture("");
  const { parse, serializeWhole } = markdownTools(tools.session);
  const faults: string[] = [];
  const counts = { files: 0, bytes: 0, edits: 0, edited: 0, gfm: 0, commonmark: 0 };
  for (const name of files) {
    const text = readFileSync(`${DIR}/${name}`, "utf8").replace(/^\uFEFF/, "").replace(/\r\n?/g, "\n");
    counts.files++;
    let fixture = await openFixture(text);
    if (fixture.session.getMarkdown() === text) counts.bytes++;
    else faults.push(`${name}: not byte for byte`);
    await closeFixture(fixture);
    for (const edit of ["replace", "italic"] as const) {
      fixture = await openFixture(text);
      const index = editOneWord(fixture, edit);
      if (index !== null) {
        counts.edits++;
        const written = fixture.session.getMarkdown();
        const lines = differing(text.split("\n"), written.split("\n"));
        const blocks = differing(blocksHtml(text), blocksHtml(written)).changed;
        const [first, end] = blockLines(fixture, text, index);
        if (lines.from >= first && lines.to <= end && blocks[0] <= 1 && blocks[1] <= 1) counts.edited++;
        else
          faults.push(
            `${name}: ${edit} in lines ${first}–${end} changed lines ${lines.from}–${lines.to}, ` +
              `the HTML of ${blocks[0]} blocks into ${blocks[1]}`,
          );
      }
      await closeFixture(fixture);
    }
    const whole = serializeWhole(parse(text));
    if (gfmHtmlOf(whole) === gfmHtmlOf(text)) counts.gfm++;
    else faults.push(`${name}: GFM HTML differs after the serialiser alone`);
    if (commonmarkHtml(whole) === commonmarkHtml(text)) counts.commonmark++;
  }
  await closeFixture(tools);
  console.log(
    `${counts.files} files: ${counts.bytes} byte for byte; ${counts.edited} of ${counts.edits} edits inside their block; ` +
      `serialiser alone: GFM HTML kept ${counts.gfm}, CommonMark HTML kept ${counts.commonmark}`,
  );
  expect(faults).toEqual([]);
}, 3_600_000);
