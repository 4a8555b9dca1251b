import { describe, expect, it } from "vitest";
import { tabTitleFromText } from "./tabTitleFromText";

describe("tabTitleFromText", () => {
  it.each([
    ["", "Untitled"],
    [" \n\t ", "Untitled"],
    ["Shopping", "Shopping"],
    ["  two\n\nwords  ", "two words"],
    ["one two three four five six", "one two three four f"],
    ["abcdefghijklmnopqrs more words", "abcdefghijklmnopqrs "],
    ["😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", "😀".repeat(20)],
    ["a\u00a0b c", "a b c"],
  ])("%j gives %j", (text, expected) => {
    expect(tabTitleFromText(text)).toBe(expected);
  });
});
