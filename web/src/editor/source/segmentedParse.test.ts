import { createRequire } from "node:module";
import type { Root } from "mdast";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generateMarkdown } from "../../../bench/generateMarkdown";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { markdownTools } from "../testing/markdownTools";
import { scanBlocks } from "./farRuns";
import { labelsIn, parseInSegments, segmentsOf } from "./segmentedParse";

const { tests: examples } = createRequire(import.meta.url)("commonmark-spec") as {
  tests: { markdown: string }[];
};
const samples = Object.values(
  import.meta.glob<string>("./samples/*.md", { query: "?raw", import: "default", eager: true }),
);

let fixture: Fixture;
let parse: (text: string) => Root;
beforeAll(async () => {
  fixture = await openFixture("");
  const { remark } = markdownTools(fixture.session);
  parse = (text) => remark.parse(text) as Root;
}, 30_000);
afterAll(() => closeFixture(fixture));

// A piece at every cut, so that every way a block can go on past one is met.
const TINY = 1;

describe("reading in pieces", () => {
  it("cuts only before a line at the margin after a blank line, and never before an item", () => {
    const text = "a\n\nb\n\n- c\n\n  d\n\n1. e\n\n* f\n\n> g\n\n\th\n\ni";
    const starts = segmentsOf(text, 1).map(([start]) => text.slice(start, start + 2));
    expect(starts).toEqual(["a\n", "b\n", "> ", "i"]);
  });

  it.each([
    ["a fence with blank lines and text at the margin", "para\n\n```\none\n\ntwo\n\nthree\n```\n\nafter\n"],
    ["a fence left open to the end", "para\n\n~~~\none\n\ntwo\n"],
    ["an HTML comment across blank lines", "a\n\n<!--\nb\n\nc\n-->\n\nd\n"],
    ["a reference before its definition", "see [the guide]\n\nmore [x][]\n\n[The Guide]: /g\n\n[x]: /x 'X'\n"],
    ["a footnote before its definition", "a note[^1]\n\ntext\n\n[^1]: the note\n\n    more of it\n"],
    ["an indented start with footnotes", "    code\n\n[^n]\n\n[^n]: note\n"],
    ["a definition inside a quote", "[q]\n\n> [q]: /q\n\nend\n"],
    ["references in another case, spacing and line", "see [THE\n  guide] and ![img][Pic]\n\ntext\n\n[the guide]: /g\n\n[pic]: /p.png\n"],
    ["a definition inside code is none", "[c]\n\n```\n[c]: /c\n```\n\n[c]\n"],
    ["lists with blank lines", "- a\n\n- b\n\n  c\n\nd\n\n1. e\n\n2. f\n"],
  ])("gives the tree of a single read: %s", (_name, text) => {
    expect(parseInSegments(parse, text, TINY)).toEqual(parse(text));
  });

  it("gives the tree of a single read for the CommonMark examples, the samples and a generated note", () => {
    const texts = [
      examples.map(({ markdown }) => markdown).join("\n\n"),
      ...samples,
      generateMarkdown(40 * 1024),
    ];
    for (const text of texts) {
      expect(parseInSegments(parse, text, 512)).toEqual(parse(text));
    }
  }, 120_000);
});

describe("the labels a piece may refer to", () => {
  const known = scanBlocks("[Guide Book]: /g\n\n[pic]: /p\n\n[unused]: /u\n\n[^1]: n\n\n[^Two]: n\n").labels;

  it.each([
    ["a full reference in another case and spacing", "[see][guide\n   BOOK]", ["Guide Book"], []],
    ["a collapsed and a shortcut reference", "[pic][] and [Pic]", ["pic"], []],
    ["an image", "![alt][pic] and [text [pic] more]", ["pic"], []],
    ["footnotes", "a[^1] b[^two]", [], ["1", "Two"]],
    ["an escaped bracket inside", "[guide\\] book]", [], []],
    ["none", "plain text [other]", [], []],
  ])("%s", (_name, text, links, notes) => {
    const found = labelsIn(text, known);
    expect([...found.links]).toEqual(links);
    expect([...found.notes]).toEqual(notes);
    expect([...found.definitions!.values()].join("")).toBe(links.map((label) => `[${label}]: /${label[0]!.toLowerCase()}\n\n`).join(""));
  });

  it("gives a piece of a file with thousands of definitions the tree it has in the file", () => {
    const definitions = `${Array.from({ length: 3000 }, (_, n) => `[ref${n}]: /${n}`).join("\n\n")}\n\n[^note]: a note\n`;
    const { labels } = scanBlocks(definitions);
    const piece = "A [link][REF7], [ref12][] and a note[^note].\n\n[no link][ref99999]\n";
    const read = parseInSegments(parse, piece, undefined, labels);
    expect(read.children).toEqual(parse(`${piece}\n${definitions}`).children.slice(0, read.children.length));
    expect(JSON.stringify(read)).toMatch(/linkReference.*linkReference.*footnoteReference/);
  });
});
