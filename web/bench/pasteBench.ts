// Speed of the paste converters on adversarial input: each case at 256 KiB,
// 512 KiB and 1 MiB, so that the growth shows whether the work is linear (a
// doubling of the input about doubles the time). The style-heading scan is also
// timed as the obvious regular expression on smaller input, for comparison.
// The HTML cases run in jsdom, which is far slower than a browser.
// Run on demand: npm run bench:paste
import { JSDOM } from "jsdom";

const dom = new JSDOM("<!doctype html><html><body></body></html>");
Object.assign(globalThis, { window: dom.window, document: dom.window.document });

const { rtfToHtml } = await import("../src/editor/paste/rtfToHtml");
const { sanitizePastedHtml } = await import("../src/editor/paste/sanitizePastedHtml");
const { mentionsImage } = await import("../src/editor/paste/imageContent");
const { looksLikeMarkdown } = await import("../src/editor/paste/looksLikeMarkdown");

const KIB = [256, 512, 1024];
const RUNS = 3;

const repeat = (unit: string, bytes: number) => unit.repeat(Math.ceil(bytes / unit.length)).slice(0, bytes);

const rtfCases: [string, (bytes: number) => string][] = [
  ["RTF: one style group of \\s without levels", (n) => `{\\rtf1{\\stylesheet{${repeat("\\s1 ", n)}}}}`],
  ["RTF: \\s and \\outlinelevel9 pairs", (n) => `{\\rtf1${repeat("\\s12\\outlinelevel9 ", n)}}`],
  ["RTF: \\u escapes with fallbacks", (n) => `{\\rtf1${repeat("\\u8212?", n)}\\par}`],
  ["RTF: windows-1252 escapes", (n) => `{\\rtf1${repeat("\\'93\\'80", n)}\\par}`],
  ["RTF: group nesting", (n) => `{\\rtf1${repeat("{\\b x", n / 2)}${repeat("}", n / 2)}}`],
  ["RTF: bold toggles per character", (n) => `{\\rtf1${repeat("\\b a\\b0 b", n)}}`],
];

const htmlCases: [string, (bytes: number) => string][] = [
  // Browsers stop nesting at a few hundred levels (and jsdom overflows its stack past that).
  ["HTML: bold spans nested 200 deep, repeated", (n) => repeat(`${'<span style="font-weight:700">'.repeat(200)}x${"</span>".repeat(200)}`, n)],
  ["HTML: script links and handlers", (n) => repeat('<a href="java&#9;script:alert(1)" onclick="x()">a</a>', n)],
  ["HTML: role headings", (n) => repeat('<div role="heading" aria-level="9">h</div>', n)],
];

const textCases: [string, (text: string) => unknown, (bytes: number) => string][] = [
  ["text: image test on one line of \"![\"", (t) => mentionsImage("", t), (n) => repeat("![", n)],
  ["text: Markdown test on one line of \"[\" and \"](\"", looksLikeMarkdown, (n) => repeat("[a](", n)],
  ["text: Markdown test on \"*\" runs", looksLikeMarkdown, (n) => repeat("*a", n)],
];

function time(work: () => unknown): number {
  const times: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[Math.floor(RUNS / 2)]!;
}

function row(name: string, perSize: number[]) {
  const growth = perSize[perSize.length - 1]! / perSize[0]!;
  console.log(`${name}\t${perSize.map((ms) => ms.toFixed(1)).join("\t")}\t${growth.toFixed(1)}x`);
}

console.log(`case\t${KIB.map((k) => `${k} KiB ms`).join("\t")}\t1 MiB / 256 KiB`);
for (const [name, make] of rtfCases) row(name, KIB.map((k) => time(() => rtfToHtml(make(k * 1024)))));
for (const [name, make] of htmlCases) row(name, KIB.map((k) => time(() => sanitizePastedHtml(make(k * 1024)))));
for (const [name, test, make] of textCases) row(name, KIB.map((k) => time(() => test(make(k * 1024)))));

// The obvious form of the style scan, on a quarter of the sizes above.
const obvious = (input: string) => [...input.matchAll(/\\s(\d+)[^{}]*?\\outlinelevel([0-5])/g)].length;
row(
  "RTF: the regular-expression style scan, one group of \\s (16, 32, 64 KiB)",
  [16, 32, 64].map((k) => time(() => obvious(`{\\rtf1{\\stylesheet{${repeat("\\s1 ", k * 1024)}}}}`))),
);
