import { describe, expect, it } from "vitest";
import {
  createUntitledDocument,
  displayName,
  isModified,
  pathKey,
} from "./documents";
import { addDocuments } from "../workspace/sessionModel";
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
  it("keys a path exactly as the host gave it, so files differing in case stay apart", () => {
    expect(pathKey("/home/u/Notes.md")).not.toBe(pathKey("/home/u/notes.md"));
    expect(pathKey("/home/ÄRGER/Über.md")).toBe("/home/ÄRGER/Über.md");
  });
});

describe("addDocuments", () => {
  it("opens a second file whose name differs only in case as a tab of its own", () => {
    const file = (path: string, name: string) => ({ ...createUntitledDocument(), path, name });
    const once = addDocuments({ documents: [], activeId: "" }, [file("/w/Notes.md", "Notes.md")]);
    const twice = addDocuments(once, [file("/w/notes.md", "notes.md")]);
    expect(twice.documents.map((d) => d.path)).toEqual(["/w/Notes.md", "/w/notes.md"]);
    const again = addDocuments(twice, [file("/w/Notes.md", "Notes.md")]);
    expect(again.documents).toHaveLength(2);
    expect(again.activeId).toBe(twice.documents[0]!.id);
  });
});
