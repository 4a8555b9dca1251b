import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { codePointLength } from "../../appearance/text";
import { parseMarkdown, stateFor } from "../fixtures/markdownFixture";
import { goToLine, goToLineValue, parseLineNumber } from "./goToLine";
import { lineAndColumn, lineStarts, linesOf, selectionStatistics, textCounts, wordCount } from "./lineModel";

// Each line as the text from its start to the end of its block's text or the next break.
async function lines(markdown: string): Promise<string[]> {
  const doc = await parseMarkdown(markdown);
  return lineStarts(doc).map((start) => {
    const $start = doc.resolve(start);
    return doc.textBetween(start, $start.end(), "", "\n").split("\n")[0] ?? "";
  });
}

describe("logical lines", () => {
  it.each<[string, string, string[]]>([
    ["an empty document is one line", "", [""]],
    ["two hard breaks make three lines", "one\\\ntwo\\\nthree\n", ["one", "two", "three"]],
    ["a code block of three lines", "```\na\nb\nc\n```\n", ["a", "b", "c"]],
    ["a 2 × 2 table, row by row", "| h1 | h2 |\n| - | - |\n| c1 | c2 |\n", ["h1", "h2", "c1", "c2"]],
    ["lists and quotes are descended into", "# T\n\n* a\n* b\n\n> q\n", ["T", "a", "b", "q"]],
  ])("%s", async (_name, markdown, expected) => {
    expect(await lines(markdown)).toEqual(expected);
  });
});

describe("counts", () => {
  it.each<[string, string, number, number]>([
    ["an empty document", "", 0, 0],
    ["two paragraphs count the line feed between them", "ab\n\ncd\n", 5, 2],
    ["a hard break is one character", "ab\\\ncd\n", 5, 2],
    ["an emoji is one character", "a 😀\n", 3, 1],
  ])("%s", async (_name, markdown, characters, words) => {
    expect(textCounts(await parseMarkdown(markdown))).toEqual({ characters, words });
  });

  it.each<[string, number]>([
    ["don't well-known rock\u2019n\u2019roll", 3],
    ["\u0301 \u0301x e\u0301te\u0301", 2],
    ["2024 - 12 x_y", 4],
    ["", 0],
  ])("%j has %i words", (text, words) => {
    expect(wordCount(text)).toBe(words);
  });

  it("counts the words a word pattern finds and the code points, in any script", () => {
    const word = /[\p{L}\p{N}][\p{L}\p{N}\p{M}'\u2019-]*/gu;
    // Halves of surrogate pairs too, alone or in the wrong order.
    const character = fc.constantFrom(..."aZ09 '-_\u2019\u0301é\u00e9ß日本😀𝟘\ud800\udc00\n.,".split(""), "😀", "𝟘", "\ud835\udfd8");
    fc.assert(
      fc.property(fc.array(character, { maxLength: 40 }), (characters) => {
        const text = characters.join("");
        expect(wordCount(text)).toBe([...text.matchAll(word)].length);
        expect(codePointLength(text)).toBe([...text].length);
      }),
      { numRuns: 2000 },
    );
  });
});

describe("line and column", () => {
  it.each<[string, string, { line: number; column: number; selectedCharacters: number }]>([
    ["the start", "‸ab\n", { line: 1, column: 1, selectedCharacters: 0 }],
    ["after an emoji the column grows by one", "a😀‸b\n", { line: 1, column: 3, selectedCharacters: 0 }],
    ["after an inline image by one", "a![i](x.png)‸b\n", { line: 1, column: 3, selectedCharacters: 0 }],
    ["after a hard break", "ab\\\nc‸d\n", { line: 2, column: 2, selectedCharacters: 0 }],
    ["in the third code line", "x\n\n```\na\nb\nc‸c\n```\n", { line: 4, column: 2, selectedCharacters: 0 }],
    ["a selection across blocks counts its line feed", "a⟦b\n\nc⟧d\n", { line: 2, column: 2, selectedCharacters: 3 }],
  ])("%s", async (_name, markdown, expected) => {
    expect(selectionStatistics(await stateFor(markdown))).toEqual(expected);
  });

  it("clamps positions and puts a position before every line on line 1", async () => {
    const doc = await parseMarkdown("ab\n\ncd\n");
    const lines = linesOf(doc);
    expect(lineAndColumn(doc, lines, -5)).toEqual({ line: 1, column: 1 });
    expect(lineAndColumn(doc, lines, 999)).toEqual({ line: 2, column: 3 });
  });
});

describe("go to line", () => {
  it("opens on the selection's line of all the lines", async () => {
    expect(goToLineValue(await stateFor("a\n\nb\\\nc‸\n\nd\n"))).toEqual({ maximum: 4, current: 3 });
    expect(goToLineValue(await stateFor(""))).toEqual({ maximum: 1, current: 1 });
  });

  it.each<[string, number, number | null]>([
    ["1", 1, 1],
    ["3", 3, 3],
    ["2.5", 3, null],
    ["0", 3, null],
    ["4", 3, null],
    ["", 3, null],
    ["2", 1, null],
  ])("%j of %i lines gives %s", (text, maximum, line) => {
    expect(parseLineNumber(text, maximum)).toBe(line);
  });

  it("places the cursor at the start of the line, inside a code block too", async () => {
    let state = await stateFor("‸x\n\n```\nab\ncd\n```\n");
    expect(goToLine(state, 3, (tr) => (state = state.apply(tr)))).toBe(true);
    const { from, empty } = state.selection;
    expect([empty, state.doc.textBetween(from, from + 2)]).toEqual([true, "cd"]);
    expect(goToLine(state, 4)).toBe(false);
  });
});
