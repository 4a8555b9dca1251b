import { describe, expect, it } from "vitest";
import { normalizeLink } from "./normalizeLink";

describe("normalizeLink", () => {
  it.each([
    ["https://example.com/a?b#c", "https://example.com/a?b#c"],
    ["  HTTP://Example.com  ", "HTTP://Example.com"],
    ["mailto:ann@example.com", "mailto:ann@example.com"],
    ["TEL:+1-555-0100", "TEL:+1-555-0100"],
    ["#Section%20two", "#Section%20two"],
    ["//cdn.example.com/x", "https://cdn.example.com/x"],
    ["example.com", "https://example.com"],
    ["example.com/docs?q=1", "https://example.com/docs?q=1"],
    ["sub.example.org#top", "https://sub.example.org#top"],
    ["example.com:8080/path", "https://example.com:8080/path"],
    ["bücher.de", "https://bücher.de"],
    ["a-b.example.com", "https://a-b.example.com"],
    ["notes.md", "https://notes.md"],
    ["docs/notes.md", "docs/notes.md"],
    ["./notes.md", "./notes.md"],
    ["ann@example.com", "ann@example.com"],
    ["-bad.example.com", "-bad.example.com"],
    ["example.c", "example.c"],
    ["example.com:123456", null],
  ])("%j gives %j", (text, expected) => {
    expect(normalizeLink(text)).toBe(expected);
  });

  it.each([
    "",
    "   ",
    "ftp://example.com",
    "data:text/html,hi",
    "FILE:///etc/passwd",
    "javascript:alert(1)",
    "localhost:3000",
    "https://exa mple.com",
    "a\tb",
    "a\u007fb",
  ])("refuses %j", (text) => {
    expect(normalizeLink(text)).toBeNull();
  });

  it("keeps bare file names relative when completion is off", () => {
    const existing = { completeBareHost: false };
    expect(normalizeLink("notes.md", existing)).toBe("notes.md");
    expect(normalizeLink("example.com", existing)).toBe("example.com");
    expect(normalizeLink("//example.com", existing)).toBe(
      "https://example.com",
    );
    expect(normalizeLink("ftp://example.com", existing)).toBeNull();
  });
});
