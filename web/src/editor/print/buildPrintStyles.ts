import type { PrintOptions } from "../EditorHandle";
import { cssString } from "./cssString";
import { marginContent, splitMarginText, type MarginValues } from "./marginBoxes";

export const PRINT_ARTICLE_ID = "quorvane-print";
export const DEFAULT_PRINT_TITLE = "Quorvane";

const ARTICLE = `#${PRINT_ARTICLE_ID}`;
const MARGIN_FONT = 'font:9pt "Segoe UI",sans-serif';
const HEADING_SIZES = [2.625, 2.25, 2, 1.75, 1.5, 1.125];

function marginBoxes(text: string, edge: "top" | "bottom", values: MarginValues): string {
  const parts = splitMarginText(text);
  return (["left", "center", "right"] as const)
    .map(
      (side) =>
        `@${edge}-${side}{content:${marginContent(parts[side], values)};${MARGIN_FONT}}`,
    )
    .join("");
}

function pageRule(options: PrintOptions, values: MarginValues): string {
  const { page } = options;
  if (page === null) return "";
  return (
    `@page{size:${page.paper} ${page.orientation};` +
    `margin:${page.top}mm ${page.right}mm ${page.bottom}mm ${page.left}mm;` +
    marginBoxes(page.header, "top", values) +
    marginBoxes(page.footer, "bottom", values) +
    "}"
  );
}

function fontRules({ family, size, style }: PrintOptions): string {
  const bold = style === "bold" || style === "boldItalic";
  const italic = style === "italic" || style === "boldItalic";
  return (
    `font-family:${cssString(family)},sans-serif;` +
    `font-size:${Math.min(72, Math.max(8, size))}px;` +
    `font-weight:${bold ? 700 : 400};` +
    `font-style:${italic ? "italic" : "normal"};`
  );
}

/**
 * The print-only style sheet: the article alone on the printed page, in the chosen
 * font, and, with a page setup, the paper, margins, header and footer. `now` gives
 * the date and time codes.
 */
export function buildPrintStyles(
  options: PrintOptions,
  title: string = DEFAULT_PRINT_TITLE,
  now: Date = new Date(),
): string {
  const values: MarginValues = {
    title,
    date: now.toLocaleDateString(),
    time: now.toLocaleTimeString(),
  };
  const headings = HEADING_SIZES.map(
    (size, index) => `${ARTICLE} h${index + 1}{font-size:${size}em}`,
  ).join("");
  return [
    `@media screen{${ARTICLE}{display:none!important}}`,
    "@media print{",
    pageRule(options, values),
    "html,body{height:auto!important;min-height:0!important;overflow:visible!important;" +
      "margin:0!important;padding:0!important;background:white!important;" +
      "color:black!important;color-scheme:light!important}",
    `body>:not(${ARTICLE}){display:none!important}`,
    `${ARTICLE}{display:block!important;width:auto!important;margin:0;padding:0;` +
      `color:#111;background:#fff;${fontRules(options)}line-height:1.5;overflow-wrap:anywhere}`,
    `${ARTICLE} *{box-sizing:border-box}`,
    headings,
    `${ARTICLE} :is(h1,h2,h3,h4,h5,h6){margin:1em 0 0.35em;line-height:1.2;break-after:avoid}`,
    `${ARTICLE}>:first-child{margin-top:0}`,
    `${ARTICLE} p{margin:0 0 0.7em;orphans:2;widows:2}`,
    `${ARTICLE} :is(ul,ol){padding-left:2em;margin:0.5em 0}`,
    `${ARTICLE} li p{margin:0.2em 0}`,
    `${ARTICLE} a{color:#164a8a;text-decoration:underline}`,
    `${ARTICLE} blockquote{border-left:3px solid #aaa;margin:1em 0;padding-left:1em;color:#444}`,
    `${ARTICLE} pre{white-space:pre-wrap;overflow-wrap:anywhere;font-family:Consolas,monospace;` +
      "border:1px solid #ccc;padding:10px}",
    `${ARTICLE} :not(pre)>code{font-family:Consolas,monospace;font-size:0.875em}`,
    `${ARTICLE} table{border-collapse:collapse;width:100%!important;table-layout:fixed;margin:0.7em 0}`,
    `${ARTICLE} :is(th,td){border:1px solid #999;padding:0.4em 0.6em;vertical-align:top;` +
      "overflow-wrap:anywhere}",
    `${ARTICLE} th{font-weight:700}`,
    `${ARTICLE} thead{display:table-header-group}`,
    `${ARTICLE} tr{break-inside:avoid}`,
    `${ARTICLE} img{max-width:100%;height:auto}`,
    `${ARTICLE} hr{border:0;border-top:1px solid #999}`,
    "}",
  ].join("\n");
}
