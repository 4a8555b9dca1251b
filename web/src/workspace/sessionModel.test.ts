import { describe, expect, it } from "vitest";
import { isModified } from "../host/documents";
import type { Document } from "../host/types";
import { baseName, changeLineEnding } from "./sessionModel";

const crlf: Document = {
  id: "a",
  path: "C:\\a.md",
  name: "a.md",
  markdown: "x",
  savedMarkdown: "x",
  encoding: "UTF-16 BE",
  lineEnding: "CRLF",
  savedLineEnding: null,
  diskRevision: "r",
};

describe("changeLineEnding", () => {
  it("remembers the line ending on disk across changes, so changing back is unmodified", () => {
    const lf = changeLineEnding(crlf, "LF");
    expect(lf).toMatchObject({ lineEnding: "LF", savedLineEnding: "CRLF" });
    expect(isModified(lf)).toBe(true);
    const cr = changeLineEnding(lf, "CR");
    expect(cr.savedLineEnding).toBe("CRLF");
    expect(isModified(changeLineEnding(cr, "CRLF"))).toBe(false);
  });
});

describe("baseName", () => {
  it.each([
    ["C:\\Notes\\a&b.md", "a&b.md"],
    ["/home/me/notes/plan.md", "plan.md"],
    ["\\\\?\\C:\\mixed/dir\\x.markdown", "x.markdown"],
    ["bare.md", "bare.md"],
  ])("%s → %s", (path, name) => {
    expect(baseName(path)).toBe(name);
  });
});
