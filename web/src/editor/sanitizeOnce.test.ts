import DOMPurify from "dompurify";
import { afterEach, describe, expect, it } from "vitest";
import { rememberSanitized } from "./sanitizeOnce";

const fresh = () => DOMPurify(window);
const INPUTS = [
  "<svg><circle r='3'/></svg>",
  "<img src=x onerror=alert(1)>",
  "<a href='javascript:alert(1)'>x</a><script>bad()</script>",
  "plain 1.",
];

describe("remembered sanitising", () => {
  afterEach(() => DOMPurify.clearConfig());

  it("gives the sanitiser's own answers, the second time too", () => {
    const reference = fresh();
    const remembering = fresh();
    rememberSanitized(remembering);
    for (const input of INPUTS) {
      expect(remembering.sanitize(input)).toBe(reference.sanitize(input));
      expect(remembering.sanitize(input)).toBe(reference.sanitize(input));
    }
  });

  it("forgets when the configuration or hooks change, and passes options through", () => {
    const purify = fresh();
    rememberSanitized(purify);
    const svg = "<svg><circle r='3'/></svg><b>x</b>";
    expect(purify.sanitize(svg)).toContain("<svg>");
    purify.setConfig({ USE_PROFILES: { html: true } });
    expect(purify.sanitize(svg)).toBe("<b>x</b>");
    purify.clearConfig();
    purify.addHook("uponSanitizeElement", (node) => {
      if (node instanceof Element && node.tagName === "B") node.remove();
    });
    expect(purify.sanitize(svg)).not.toContain("<b>");
    purify.removeAllHooks();
    expect(purify.sanitize(svg, { ALLOWED_TAGS: ["b"] })).toBe("<b>x</b>");
  });
});
