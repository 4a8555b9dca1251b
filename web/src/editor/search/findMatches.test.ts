import { describe, expect, it } from "vitest";
import { parseMarkdown, textAt } from "../fixtures/markdownFixture";
import { findMatches, stepToMatch, type Match } from "./findMatches";
import { DEFAULT_SEARCH_OPTIONS, normalizeSearchOptions, type SearchOptions } from "./searchOptions";

// Each match shown in brackets inside its block's text, so a wrong offset shows.
async function found(markdown: string, options: Partial<SearchOptions>) {
  const doc = await parseMarkdown(markdown);
  return findMatches(doc, { ...DEFAULT_SEARCH_OPTIONS, ...options }).map(({ from, to }) => {
    const $from = doc.resolve(from);
    const start = $from.start();
    const end = $from.end();
    return `${textAt(doc, start, from)}[${textAt(doc, from, to)}]${textAt(doc, to, end)}`;
  });
}

describe("findMatches", () => {
  it.each<[string, string, Partial<SearchOptions>, string[]]>([
    ["a dot is literal", "1.5 and 125\n", { query: "1.5" }, ["[1.5] and 125"]],
    ["brackets are literal", "[x] and x\n", { query: "[x]" }, ["[[x]] and x"]],
    ["a backslash is literal", "a\\\\b ab\n", { query: "a\\b" }, ["[a\\b] ab"]],
    ["every pattern character is literal", "x *+?^${}()| y\n", { query: "*+?^${}()|" }, ["x [*+?^${}()|] y"]],
    ["case is ignored by default", "Word word\n", { query: "word" }, ["[Word] word", "Word [word]"]],
    ["Match case keeps it", "Word word\n", { query: "word", matchCase: true }, ["Word [word]"]],
    ["whole word: _ is a word character, - is not", "word_x word-x\n", { query: "word", wholeWord: true }, ["word_x [word]-x"]],
    ["whole word: a letter after the match rejects it", "words word\n", { query: "word", wholeWord: true }, ["words [word]"]],
    ["whole word: an emoji before is not a word character", "😀word\n", { query: "word", wholeWord: true }, ["😀[word]"]],
    ["whole word: an astral letter before is read whole", "𝐀word 𝐀 word\n", { query: "word", wholeWord: true }, ["𝐀word 𝐀 [word]"]],
    ["an emoji query", "a 😀 b 😀\n", { query: "😀" }, ["a [😀] b 😀", "a 😀 b [😀]"]],
    ["code blocks are searched", "```\nlet foo\n```\n", { query: "foo" }, ["let [foo]"]],
    ["a line feed never spans two paragraphs", "ab\n\ncd\n", { query: "b\nc" }, []],
    ["a line feed matches a hard break", "ab\\\ncd\n", { query: "b\nc" }, ["a[b\nc]d"]],
    ["table cells are searched, each a block", "| ab | cd |\n| - | - |\n| x | ab |\n", { query: "ab" }, ["[ab]", "[ab]"]],
    ["an empty query finds nothing", "anything\n", { query: "" }, []],
  ])("%s", async (_name, markdown, options, expected) => {
    expect(await found(markdown, options)).toEqual(expected);
  });
});

describe("stepToMatch", () => {
  const matches: Match[] = [
    { from: 1, to: 3 },
    { from: 5, to: 7 },
    { from: 9, to: 11 },
  ];
  it.each<[string, { from: number; to: number }, boolean, boolean, Match | null, string]>([
    ["next from inside the first", { from: 2, to: 2 }, true, true, matches[1]!, "Match 2 of 3"],
    ["next from a match's start includes it", { from: 5, to: 5 }, true, false, matches[1]!, "Match 2 of 3"],
    ["next on the last match wraps", { from: 9, to: 11 }, true, true, matches[0]!, "Wrapped · Match 1 of 3"],
    ["next on the last match without wrap", { from: 9, to: 11 }, true, false, null, "End of document reached"],
    ["previous on the first match wraps", { from: 1, to: 3 }, false, true, matches[2]!, "Wrapped · Match 3 of 3"],
    ["previous before the first without wrap", { from: 1, to: 1 }, false, false, null, "Beginning of document reached"],
    ["previous from after the second", { from: 8, to: 8 }, false, false, matches[1]!, "Match 2 of 3"],
  ])("%s", (_name, selection, forwards, wrap, match, feedback) => {
    expect(stepToMatch(matches, selection, forwards, wrap)).toEqual({ match, feedback });
  });

  it("says No results without matches, wrap or not", () => {
    expect(stepToMatch([], { from: 0, to: 0 }, true, true)).toEqual({ match: null, feedback: "No results" });
  });
});

describe("normalizeSearchOptions", () => {
  it.each<[string, unknown, SearchOptions]>([
    ["null gives the defaults", null, { query: "", replacement: "", matchCase: false, wholeWord: false, wrap: true }],
    ["an array counts as an empty object", ["x"], { ...DEFAULT_SEARCH_OPTIONS }],
    [
      "wrong types fall back, other keys are dropped",
      { query: 1, replacement: null, matchCase: "true", wholeWord: 1, wrap: "no", extra: true },
      { ...DEFAULT_SEARCH_OPTIONS },
    ],
    [
      "right types are kept",
      { query: "q", replacement: "r", matchCase: true, wholeWord: true, wrap: false },
      { query: "q", replacement: "r", matchCase: true, wholeWord: true, wrap: false },
    ],
  ])("%s", (_name, value, expected) => {
    expect(normalizeSearchOptions(value)).toStrictEqual(expected);
  });
});
