import { describe, expect, it } from "vitest";
import { parseMarkdown } from "../fixtures/markdownFixture";
import { collectSpellingChunks, cutWindows } from "./spellingChunks";

describe("cutting a block's text into windows", () => {
  it.each<[string, string, string[]]>([
    ["9,000 characters with blanks: three windows, each ending after a blank", "word ".repeat(1800), [
      "word ".repeat(800), "word ".repeat(800), "word ".repeat(200),
    ]],
    ["a window of exactly 4,000 characters before a blank keeps the blank", `${"x".repeat(4000)} tail`, [
      `${"x".repeat(4000)} `, "tail",
    ]],
    ["a long run without a blank is never sent", "y".repeat(9000), []],
    ["a blankless run is passed over up to its next blank", `${"z".repeat(4100)} after`, ["after"]],
    ["a NUL is sent as a blank", "a\0b", ["a b"]],
    ["blank-only text is not sent", "     ", []],
  ])("%s", (_name, text, windows) => {
    expect(cutWindows(text).map((window) => window.text)).toEqual(windows);
  });
});

describe("collecting a document's chunks", () => {
  it("hides code, links and code blocks while every other offset stays a document position", async () => {
    const doc = await parseMarkdown(
      "Teh `codez` and [lnkk](https://example.org) wrold\n\n```\ncodeblok\n```\n\n> - nested itemm\n",
    );
    const chunks = collectSpellingChunks(doc);
    expect(chunks.map((chunk) => chunk.text)).toEqual([
      "Teh " + " ".repeat(5) + " and " + " ".repeat(4) + " wrold",
      "nested itemm",
    ]);
    for (const word of ["Teh", "wrold", "itemm"]) {
      const chunk = chunks.find((candidate) => candidate.text.includes(word))!;
      const from = chunk.from + chunk.text.indexOf(word);
      expect(doc.textBetween(from, from + word.length)).toBe(word);
    }
  });

  it("gives the same chunks for a document rebuilt from shared blocks", async () => {
    const doc = await parseMarkdown("one\n\ntwo\n\nthree\n");
    const first = collectSpellingChunks(doc);
    // The cached relative chunks of unchanged blocks must land at their new places.
    const shifted = doc.replace(1, 1, doc.slice(1, 2));
    const after = collectSpellingChunks(shifted);
    expect(after.map((chunk) => shifted.textBetween(chunk.from, chunk.from + chunk.text.length))).toEqual(
      after.map((chunk) => chunk.text),
    );
    expect(first.length).toBe(after.length);
  });
});
