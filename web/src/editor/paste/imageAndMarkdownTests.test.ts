import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { hasImageContent, imageMarkupCount, mentionsImage } from "./imageContent";
import { looksLikeMarkdown } from "./looksLikeMarkdown";
import { transfer } from "../testing/transfer";

describe("image tests", () => {
  it.each([
    ["a PNG file", transfer({}, [{ type: "image/png", name: "shot" }]), true],
    ["a file named by extension, any case", transfer({}, [{ type: "", name: "Scan.TIFF" }]), true],
    ["a text file", transfer({}, [{ type: "text/plain", name: "notes.txt" }]), false],
    ["HTML with an img", transfer({ "text/html": "<p>x<IMG src=a></p>" }), true],
    ["HTML with a picture", transfer({ "text/html": "<picture></picture>" }), true],
    ["HTML with an imgx element only", transfer({ "text/html": "<imgx>" }), false],
    ["plain image Markdown without a target", transfer({ "text/plain": "Look ![pixel]" }), true],
    ["plain image Markdown broken by a line feed", transfer({ "text/plain": "![pix\nel]" }), false],
    ["plain img tag", transfer({ "text/plain": "say <img src=x>" }), true],
    ["plain link", transfer({ "text/plain": "[a](b) !" }), false],
    ["no data", null, false],
  ])("%s", (_name, data, expected) => {
    expect(hasImageContent(data)).toBe(expected);
  });

  it("counts each opener that closes, and img tags", () => {
    expect(imageMarkupCount("![a] ![b] ![c")).toBe(2);
    expect(imageMarkupCount("![![a]")).toBe(2);
    expect(imageMarkupCount("<img> <IMG/>")).toBe(2);
  });

  it("finds Markdown images exactly where the regular expression does", () => {
    const piece = fc.constantFrom("!", "[", "]", "\n", "a", "![", "<img", "<imgx");
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 20 }), (pieces) => {
        const text = pieces.join("");
        expect(mentionsImage("", text)).toBe(/!\[[^\]\n]*\]|<img\b/i.test(text));
      }),
      { numRuns: 3000 },
    );
  }, 60_000);
});

describe("looksLikeMarkdown", () => {
  it.each([
    ["# Title", true],
    ["text\n   ## indented heading", true],
    ["    # four spaces is code, not a heading line", false],
    ["####### seven", false],
    ["- item", true],
    ["12) step", true],
    ["> quote", true],
    ["```\ncode", true],
    ["~~~", true],
    ["| a | b", true],
    ["a **bold** word", true],
    ["snake_case_name", true],
    ["~~gone~~", true],
    ["see [site](https://example.com)", true],
    ["[](x) and [a]() are not links", false],
    ["plain words, 3.5 apples", false],
    ["-dash without space", false],
  ])("%j", (text, expected) => {
    expect(looksLikeMarkdown(text)).toBe(expected);
  });

  it("finds links exactly where the regular expression does", () => {
    const piece = fc.constantFrom("[", "]", "(", ")", "](", "\n", "a");
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 20 }), (pieces) => {
        const text = pieces.join("");
        const expected = /^[^\S\n]{0,3}(?:[-*+]\s)|\[[^\]\n]+\]\([^)\n]+\)/m.test(text);
        expect(looksLikeMarkdown(text)).toBe(expected);
      }),
      { numRuns: 3000 },
    );
  }, 60_000);
});
