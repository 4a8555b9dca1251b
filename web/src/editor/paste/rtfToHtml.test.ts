import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { rtfToHtml, styleHeadings } from "./rtfToHtml";
import { windows1252Char } from "./windows1252";

describe("rtfToHtml", () => {
  it.each([
    ["not RTF", "hello", ""],
    ["skipped font table, bold group", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\b Bold} plain\\par}", "<p><strong>Bold</strong> plain</p>"],
    ["\\u with its fallback dropped", "{\\rtf1 a\\u8212?b}", "<p>a\u2014b</p>"],
    ["\\uc2 drops two fallback characters", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}", "<p>\u20acx</p>"],
    ["\\uc0 drops none", "{\\rtf1\\uc0\\u233 e}", "<p>\u00e9e</p>"],
    ["negative \\u is a unit from the top", "{\\rtf1\\u-3913?}", "<p>\uf0b7</p>"],
    ["surrogate pair from two \\u", "{\\rtf1\\u-10179?\\u-8704?}", "<p>\u{1F600}</p>"],
    ["a lone half of a pair is U+FFFD", "{\\rtf1 a\\u-10179?b\\u-8704?c\\u-8704?\\u-10179?}", "<p>a\ufffdb\ufffdc\ufffd\ufffd</p>"],
    ["halves parted by formatting are U+FFFD", "{\\rtf1\\u-10179?{\\b\\u-8704?}}", "<p>\ufffd<strong>\ufffd</strong></p>"],
    ["windows-1252 escapes", "{\\rtf1 \\'80\\'93q\\'94\\'9f\\'e9\\'81}", "<p>\u20ac\u201cq\u201d\u0178\u00e9\u0081</p>"],
    ["a bad escape is skipped with its two characters", "{\\rtf1 a\\'zzb}", "<p>ab</p>"],
    ["escaped braces and backslash", "{\\rtf1 \\{x\\}\\\\}", "<p>{x}\\</p>"],
    ["\\* destination skipped", "{\\rtf1{\\*\\generator Word;}text}", "<p>text</p>"],
    ["every listed destination skipped", "{\\rtf1{\\info{\\title T}}{\\pict 0a0b}{\\header H}{\\listtable L}{\\datastore D}x}", "<p>x</p>"],
    ["\\bin skips raw bytes even while skipping", "{\\rtf1{\\*\\blob\\bin3 }}}}x}", "<p>x</p>"],
    ["\\bin in text skips its bytes", "{\\rtf1 a\\bin2 zzb}", "<p>ab</p>"],
    ["styles nest strong in em in s", "{\\rtf1\\b\\i\\strike x\\strike0 y\\par}", "<p><s><em><strong>x</strong></em></s><em><strong>y</strong></em></p>"],
    ["\\plain ends all formatting", "{\\rtf1\\b\\i a\\plain b}", "<p><em><strong>a</strong></em>b</p>"],
    ["group end restores the state", "{\\rtf1{\\b a}b}", "<p><strong>a</strong>b</p>"],
    ["outline level heading continues until \\pard", "{\\rtf1\\pard\\outlinelevel1 Title\\par Next\\par\\pard Body\\par}", "<h2>Title</h2><h2>Next</h2><p>Body</p>"],
    ["style sheet heading through \\s", "{\\rtf1{\\stylesheet{\\s2\\outlinelevel0 heading 1;}}\\pard\\s2 Head\\par\\pard\\s0 Body\\par}", "<h1>Head</h1><p>Body</p>"],
    ["outline level out of range is no heading", "{\\rtf1\\outlinelevel9 x\\par}", "<p>x</p>"],
    ["empty paragraph", "{\\rtf1\\par x}", "<p></p><p>x</p>"],
    ["line, tab and special characters", "{\\rtf1 a\\line b\\tab c\\emdash\\endash\\bullet\\~\\_}", "<p>a<br>b\tc\u2014\u2013\u2022\u00a0\u2011</p>"],
    ["markup characters are escaped", "{\\rtf1 <a href=\"x\">&}", "<p>&lt;a href=&quot;x&quot;&gt;&amp;</p>"],
    ["line ends in the source are not text", "{\\rtf1 a\r\nb}", "<p>ab</p>"],
    ["one blank after a control word is consumed", "{\\rtf1\\b  two}", "<p><strong> two</strong></p>"],
    ["unknown control words and symbols are ignored", "{\\rtf1\\foo12 a\\-b\\:c}", "<p>abc</p>"],
    ["an unbalanced close keeps the state", "{\\rtf1{\\b a}}}b", "<p><strong>a</strong>b</p>"],
  ])("%s", (_name, input, expected) => {
    expect(rtfToHtml(input)).toBe(expected);
  });

  it("gives nothing for input over the limit", () => {
    expect(rtfToHtml("{\\rtf1 " + "x".repeat(16_000_000))).toBe("");
  });

  it("keeps going through groups nested 200,000 deep", () => {
    const deep = `{\\rtf1${"{\\b x".repeat(200_000)}${"}".repeat(200_000)}\\par tail}`;
    expect(rtfToHtml(deep)).toBe(`<p>${"<strong>x</strong>".repeat(200_000)}</p><p>tail</p>`);
  });

  // Control words with odd parameters, escapes cut short, braces out of balance, text
  // with markup characters and lone surrogates.
  const token = fc.oneof(
    fc
      .tuple(
        fc.constantFrom("b", "i", "strike", "u", "uc", "bin", "par", "pard", "line", "tab", "plain", "s", "outlinelevel", "fonttbl", "stylesheet", "pict", "emdash", "foo"),
        fc.constantFrom("", "0", "1", "-1", "5", "9", "65535", "-32768", "99999999999999999999", "-"),
        fc.constantFrom("", " ", "  "),
      )
      .map(([word, param, blank]) => `\\${word}${param}${blank}`),
    fc.constantFrom("{", "}", "\\*", "\\'", "\\'8", "\\'80", "\\'zz", "\\", "\\{", "\\}", "\\~", "\\_", "\\-", "\r\n"),
    fc.string({ unit: "binary", maxLength: 5 }),
    fc.constantFrom("<script>", "&amp;", '"', "<"),
  );
  const rtf = fc.array(token, { maxLength: 40 }).map((tokens) => `{\\rtf1${tokens.join("")}`);

  it("never throws and writes only its own small set of elements, without attributes", () => {
    const allowed = new Set(["p", "h1", "h2", "h3", "h4", "h5", "h6", "strong", "em", "s", "br"]);
    fc.assert(
      fc.property(fc.oneof(rtf, fc.string({ unit: "binary", maxLength: 60 })), (input) => {
        const html = rtfToHtml(input);
        const body = new DOMParser().parseFromString(html, "text/html").body;
        for (const element of body.querySelectorAll("*")) {
          expect(allowed.has(element.localName)).toBe(true);
          expect(element.getAttributeNames()).toEqual([]);
        }
        // Blocks only at the top, and never one inside another.
        for (const child of body.children) expect(child.localName).toMatch(/^(?:p|h[1-6])$/);
        expect(body.querySelector(":is(p, h1, h2, h3, h4, h5, h6) :is(p, h1, h2, h3, h4, h5, h6)")).toBeNull();
      }),
      { numRuns: 1000 },
    );
  }, 60_000);
});

describe("windows-1252", () => {
  // Node's own decoder reads this label as Latin-1, which is why the table is ours.
  it("maps 0x80 to 0x9F by the code page and every other byte as Latin-1", () => {
    const high = [...Array(32).keys()].map((i) => windows1252Char(0x80 + i)).join("");
    expect(high).toBe(
      "€‚ƒ„…†‡ˆ‰Š‹ŒŽ" +
        "‘’“”•–—˜™š›œžŸ",
    );
    for (const byte of [0x00, 0x41, 0x7f, 0xa0, 0xe9, 0xff]) expect(windows1252Char(byte)).toBe(String.fromCharCode(byte));
  });
});

describe("styleHeadings", () => {
  // The obvious form, quadratic on long groups without a heading level.
  const obvious = (input: string) => {
    const levels = new Map<number, number>();
    for (const match of input.matchAll(/\\s(\d+)[^{}]*?\\outlinelevel([0-5])/g))
      levels.set(Number(match[1]), Number(match[2]) + 1);
    return levels;
  };

  it("finds the same styles as the regular expression", () => {
    const piece = fc.constantFrom("\\s", "\\s1", "\\s23", "1", "{", "}", "\\outlinelevel", "0", "4", "7", " ", "\\sa", "x");
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 30 }), (pieces) => {
        const input = pieces.join("");
        expect([...styleHeadings(input)]).toEqual([...obvious(input)]);
      }),
      { numRuns: 2000 },
    );
  }, 60_000);
});
