// Far runs read off the page's thread: the workers' reader gives the editor's own trees,
// and the page builds the runs from them, or reads the rest itself once a worker fails.

import { createRequire } from "node:module";
import type { Node } from "@milkdown/kit/prose/model";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { markdownTools, type MarkdownTools } from "../testing/markdownTools";
import { linesOf, textCounts } from "../lines/lineModel";
import { extractHeadings } from "../outline/extractHeadings";
import { findMatches } from "../search/findMatches";
import { DEFAULT_SEARCH_OPTIONS } from "../search/searchOptions";
import { isFarRun, isRead } from "./farRuns";
import { markdownReader, runTree } from "./markdownReader";
import { readerCount, SECOND_READER_FROM, type RunReaders } from "./runReaders";
import { blockStoreOf } from "./sourceMemory";

const { tests: examples } = createRequire(import.meta.url)("commonmark-spec") as {
  tests: { markdown: string }[];
};
const samples = Object.values(
  import.meta.glob<string>("./samples/*.md", { query: "?raw", import: "default", eager: true }),
);
const GFM = [
  "| a | b |\n| :- | -: |\n| `x` | ~~y~~ |\n",
  "- [ ] open\n- [x] done\n",
  "Text[^1] and www.example.com, https\\://example.com and <https://example.org>.\n\n[^1]: A note.\n",
  "~one~ ~~two~~ ***three*** _four_\n",
  // Address literals, read only where the text holds an "@".
  "Write to a.b-c@example.co.uk, mailto:me@example.org or xmpp:me@example.org/home; not to a@b.\n",
  "No address here: at example.com, user.name, foo_bar-baz+qux and 1.2.3.\n",
];

// Many runs, with a reference whose definition stands in another run.
const LONG =
  Array.from(
    { length: 30 },
    (_, i) => `## Part ${i}\n\nParagraph ${i} holds a needle, a [reference][far] and *more* words.\n\n- item ${i}\n- needle ${i}`,
  ).join("\n\n") + "\n\n[far]: https://example.com/far\n\nThe last block.\n";

let tools: MarkdownTools;
let toolFixture: Fixture;
const fixtures: Fixture[] = [];
beforeAll(async () => {
  toolFixture = await openFixture("");
  tools = markdownTools(toolFixture.session);
}, 30_000);
afterAll(async () => {
  await closeFixture(toolFixture);
  for (const fixture of fixtures.splice(0)) await closeFixture(fixture);
});

describe("the run readers' Markdown reader", () => {
  it("gives the editor's own tree, also once copied to the page", () => {
    const read = markdownReader();
    for (const text of [...examples.map((example) => example.markdown), ...samples, ...GFM, LONG])
      expect(structuredClone(read(text))).toEqual(tools.remark.parse(text));
  });

  it("reads with a second worker only where there is much to read and a core to spare", () => {
    const large = SECOND_READER_FROM;
    expect([[large - 1, 16], [large, 16], [large, 3], [large, 2], [large, 1]].map(([length, cores]) => readerCount(length!, cores))).toEqual([1, 2, 2, 1, 1]);
  });
});

// Readers in this page, answering as the workers do: trees copied across; `change`
// alters each text before it is read, `failAfter` fails every request after that many.
function localReaders(change = (text: string) => text, failAfter = Infinity) {
  const read = markdownReader();
  const state = { asked: 0, closed: false };
  const readers: RunReaders = {
    read: async (texts, labels) => {
      if (++state.asked > failAfter) throw new Error("the worker failed");
      return structuredClone(texts.map((text) => runTree(read, change(text), labels)));
    },
    close: () => void (state.closed = true),
  };
  return { readers, state };
}

// `meanwhile` runs once the first answers are in.
async function readWith(readers: RunReaders, meanwhile = (_: Fixture) => {}): Promise<Node> {
  const fixture = await openFixture(LONG, LONG, { farRunsFrom: 0, farRunLengths: { head: 120, run: 90 } });
  fixtures.push(fixture);
  const { view } = fixture.session;
  const runs: Node[] = [];
  view.state.doc.forEach((block) => void (isFarRun(block) && runs.push(block)));
  expect(runs.length).toBeGreaterThan(10);
  const read = new Promise<void>((done) =>
    blockStoreOf(view.state)!.readInBackground(view.state.doc, done, () => false, () => false, readers),
  );
  for (let turn = 0; turn < 5; turn++) await Promise.resolve();
  meanwhile(fixture);
  await read;
  expect(runs.every(isRead)).toBe(true);
  expect(fixture.session.getMarkdown()).toBe(LONG);
  return view.state.doc;
}

const facts = (doc: Node, query = "needle") => ({
  lines: linesOf(doc).lineCount,
  counts: textCounts(doc),
  headings: extractHeadings(doc).map((heading) => heading.text),
  matches: findMatches(doc, { ...DEFAULT_SEARCH_OPTIONS, query }).length,
});

describe("far runs read by workers", () => {
  it("have the facts of the document read whole, and the readers end with the reading", async () => {
    const whole = await openFixture(LONG, LONG);
    fixtures.push(whole);
    const { readers, state } = localReaders();
    expect(facts(await readWith(readers))).toEqual(facts(whole.session.view.state.doc));
    expect(state.asked).toBeGreaterThan(1);
    expect(state.closed).toBe(true);
  });

  it("are all read when the view loaded runs whose trees had come", async () => {
    const { readers, state } = localReaders();
    const loadAll = ({ session: { view } }: Fixture) => {
      const tr = view.state.tr;
      blockStoreOf(view.state)!.loadAll(tr);
      view.dispatch(tr);
    };
    await readWith(readers, loadAll);
    expect(state.closed).toBe(true);
  });

  it("are built from the trees the readers give", async () => {
    // The same length, so that each tree still fits its run's text.
    const { readers } = localReaders((text) => text.replaceAll("needle", "pinned"));
    const doc = await readWith(readers);
    expect(facts(doc, "pinned").matches).toBeGreaterThan(40);
    expect(facts(doc, "pinned").matches + facts(doc).matches).toBe(60);
  });

  it("are read by the page itself once a worker fails", async () => {
    const whole = await openFixture(LONG, LONG);
    fixtures.push(whole);
    const { readers, state } = localReaders(undefined, 2);
    expect(facts(await readWith(readers))).toEqual(facts(whole.session.view.state.doc));
    expect(state.asked).toBeGreaterThan(2);
    expect(state.closed).toBe(true);
  });
});
