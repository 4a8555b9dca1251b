import { describe, expect, it } from "vitest";
import type { PageSetup } from "../../appearance/normalizePageSetup";
import type { PrintOptions } from "../EditorHandle";
import { buildPrintStyles } from "./buildPrintStyles";
import { cssString } from "./cssString";
import { marginContent, splitMarginText } from "./marginBoxes";

const values = { title: "notes.md", date: "1/2/2025", time: "3:04:05 PM" };

describe("cssString", () => {
  it.each([
    ["plain", '"plain"'],
    ['say "hi"', '"say \\"hi\\""'],
    ["a\\b", '"a\\\\b"'],
    ["tab\there\nnew\u007f\u0000", '"tab\\9 here\\a new\\7f \\0 "'],
    ["", '""'],
  ])("%j", (text, css) => {
    expect(cssString(text)).toBe(css);
  });
});

describe("header and footer codes", () => {
  it.each<[string, string, [string, string, string]]>([
    ["text before any code is centred", "Page &p of &f", ["none", '"Page " counter(page) " of " "notes.md" ""', "none"]],
    ["&l and &r choose parts", "&lDraft&r&d", ['"Draft"', "none", '"" "1/2/2025" ""']],
    ["a part chosen again continues", "&la&cb&lc", ['"ac"', '"b"', "none"]],
    ["adjacent codes leave empty pieces", "&t&f", ["none", '"" "3:04:05 PM" "" "notes.md" ""', "none"]],
    [
      "upper case, other letters and a trailing & are text",
      "&P &x &",
      ["none", '"&P &x &"', "none"],
    ],
    ["&& before a code keeps one &", "&&f", ["none", '"&" "notes.md" ""', "none"]],
  ])("%s", (_name, text, [left, center, right]) => {
    const parts = splitMarginText(text);
    expect([
      marginContent(parts.left, values),
      marginContent(parts.center, values),
      marginContent(parts.right, values),
    ]).toEqual([left, center, right]);
  });
});

const page: PageSetup = {
  paper: "A4",
  orientation: "landscape",
  left: 12.5,
  right: 20,
  top: 25,
  bottom: 0,
  header: "&lLeft",
  footer: 'Q"\\\t',
};

function styles(patch: Partial<PrintOptions>): string {
  const options: PrintOptions = { family: "Georgia", size: 16, style: "regular", page: null, ...patch };
  return buildPrintStyles(options, "notes.md", new Date(2025, 0, 2, 15, 4, 5));
}

describe("buildPrintStyles", () => {
  it("without a page setup has no page rule but prints only the article", () => {
    const css = styles({});
    expect(css).not.toContain("@page");
    expect(css).toContain("@media screen{#quorvane-print{display:none!important}}");
    expect(css).toContain("body>:not(#quorvane-print){display:none!important}");
  });

  it("writes paper, margins as stored, and every margin box", () => {
    const css = styles({ page });
    expect(css).toContain("@page{size:A4 landscape;margin:25mm 20mm 0mm 12.5mm;");
    expect(css).toContain('@top-left{content:"Left";font:9pt "Segoe UI",sans-serif}');
    expect(css).toContain('@top-center{content:none;font:9pt "Segoe UI",sans-serif}');
    expect(css).toContain('@bottom-center{content:"Q\\"\\\\\\9 ";');
    expect(css.match(/@(top|bottom)-(left|center|right)\{/g)).toHaveLength(6);
  });

  it.each<[Partial<PrintOptions>, string]>([
    [{ size: 96 }, "font-size:72px;"],
    [{ size: 8 }, "font-size:8px;"],
    [{ size: 6 }, "font-size:8px;"],
    [{ size: 13.5 }, "font-size:13.5px;"],
    [{ style: "boldItalic" }, "font-weight:700;font-style:italic;"],
    [{ style: "bold" }, "font-weight:700;font-style:normal;"],
    [{ style: "italic" }, "font-weight:400;font-style:italic;"],
    [{ family: 'My "Font"' }, 'font-family:"My \\"Font\\"",sans-serif;'],
  ])("%o prints with %s", (patch, declaration) => {
    expect(styles(patch)).toContain(declaration);
  });
});
