import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  createUntitledDocument,
  displayName,
  isModified,
  pathKey,
} from "./documents";
import type { Document } from "./types";

const base: Document = {
  id: "d",
  path: "C:\\notes\\a.md",
  name: "a.md",
  markdown: "x",
  savedMarkdown: "x",
  encoding: "UTF-8",
  lineEnding: "LF",
};

describe("createUntitledDocument", () => {
  it("makes an unmodified untitled document with a fresh id each time", () => {
    const first = createUntitledDocument();
    const second = createUntitledDocument();
    expect(first).toEqual({
      id: expect.stringMatching(
        /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
      ),
      path: null,
      name: "Untitled",
      markdown: "",
      savedMarkdown: "",
      encoding: "UTF-8",
      lineEnding: "LF",
      savedLineEnding: "LF",
      diskRevision: null,
    });
    expect(second.id).not.toBe(first.id);
    expect(isModified(first)).toBe(false);
    expect(isModified({ ...first, markdown: "a" })).toBe(true);
    expect(isModified({ ...first, lineEnding: "CRLF" })).toBe(true);
  });
});

describe("isModified", () => {
  it.each<[string, Partial<Document>, boolean]>([
    ["same text, no saved line ending", {}, false],
    ["text differs", { markdown: "y" }, true],
    ["text differs only in case", { markdown: "X" }, true],
    ["line ending changed, saved one missing", { lineEnding: "CRLF" }, false],
    [
      "line ending changed, saved one null",
      { lineEnding: "CRLF", savedLineEnding: null },
      false,
    ],
    [
      "line ending changed from saved LF",
      { lineEnding: "CRLF", savedLineEnding: "LF" },
      true,
    ],
    [
      "line ending equals saved",
      { lineEnding: "CR", savedLineEnding: "CR" },
      false,
    ],
    [
      "empty saved line ending still counts as set",
      { savedLineEnding: "" },
      true,
    ],
  ])("%s", (_, change, expected) => {
    expect(isModified({ ...base, ...change })).toBe(expected);
  });
});

describe("displayName", () => {
  it.each<[Partial<Document>, string]>([
    [{ path: null, name: "Untitled" }, "Untitled.md"],
    [{ path: undefined, name: "Ideas" }, "Ideas.md"],
    [{ path: "", name: "Untitled" }, "Untitled.md"],
    [
      { path: "C:\\n\\notes.markdown", name: "notes.markdown" },
      "notes.markdown",
    ],
  ])("%o shows %s", (change, expected) => {
    expect(displayName({ ...base, ...change })).toBe(expected);
  });
});

describe("pathKey", () => {
  it.each([
    ["\\\\?\\C:\\Notes\\A.md", "c:\\notes\\a.md"],
    ["C:\\NOTES\\a.MD", "c:\\notes\\a.md"],
    ["\\\\?\\UNC\\Server\\Share\\a.md", "unc\\server\\share\\a.md"],
    ["\\\\Server\\Share\\a.md", "\\\\server\\share\\a.md"],
    ["\\\\?\\\\\\?\\C:\\a.md", "\\\\?\\c:\\a.md"],
    ["C:\\x\\\\?\\y", "c:\\x\\\\?\\y"],
    ["/home/ÄRGER/Über.md", "/home/ärger/über.md"],
  ])("%s keys as %s", (path, key) => {
    expect(pathKey(path)).toBe(key);
  });

  it("gives a path with and without the prefix, in any letter case, the same key", () => {
    const letter = fc.constantFrom(..."abzAZ09:\\. _-éÉøØ");
    const spellings = fc
      .array(fc.tuple(letter, fc.boolean()))
      .map((chars) => [
        chars.map(([ch]) => ch).join(""),
        chars
          .map(([ch, upper]) => (upper ? ch.toUpperCase() : ch.toLowerCase()))
          .join(""),
      ]);
    fc.assert(
      fc.property(spellings, ([path, mixed]) => {
        expect(pathKey(`\\\\?\\${path}`)).toBe(pathKey(mixed!));
        expect(pathKey(path!)).toBe(pathKey(mixed!));
      }),
    );
  });
});
