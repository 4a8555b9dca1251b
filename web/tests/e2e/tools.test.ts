// The line-number gutter and printing in Chromium, on a page that lays out one Crepe
// editor the way a tab's editor is laid out.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { PrintOptions } from "../../src/editor/EditorHandle";
import { servePage } from "./servePage";
import { buildToolsPage } from "./toolsBuild";

let browser: Browser;
let server: Awaited<ReturnType<typeof servePage>>;
let dist: string;
let scratch: string;
const problems: string[] = [];

beforeAll(async () => {
  dist = await buildToolsPage();
  scratch = await mkdtemp(join(tmpdir(), "quorvane-pdf-"));
  server = await servePage(dist);
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await rm(dist, { recursive: true, force: true });
  await rm(scratch, { recursive: true, force: true });
  expect(problems).toEqual([]);
});

async function openTools(markdown: string): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 900, height: 600 } });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) =>
      console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`),
    );
  });
  await page.goto(`${server.url}?markdown=${encodeURIComponent(markdown)}`);
  await page.evaluate(() => window.tools.ready);
  return page;
}

describe("the line-number gutter", () => {
  const words = Array.from({ length: 90 }, (_, i) => `word${i}`).join(" ");
  const markdown = [
    "First paragraph",
    `Wrapped ${words}`,
    "```js\nconst a = 1;\nconst b = 2;\nconst c = 3;\n```",
    ...Array.from({ length: 60 }, (_, i) => `Paragraph ${i + 6}`),
  ].join("\n\n");

  // Each gutter number checked against its own line's element: a paragraph's first
  // screen line, or the code block's line drawn by CodeMirror.
  const gutterState = (page: Page) =>
    page.evaluate(() => {
      const lines = [...document.querySelectorAll(".ProseMirror > p, .ProseMirror .cm-line")];
      const workspace = document.querySelector(".quorvane-workspace")!.getBoundingClientRect();
      const spans = [...document.querySelectorAll<HTMLElement>(".line-number-gutter > span")];
      const misplaced: string[] = [];
      for (const span of spans) {
        const number = Number(span.textContent);
        const line = lines[number - 1];
        if (line === undefined) {
          misplaced.push(`${number}: no such line`);
          continue;
        }
        const box = span.getBoundingClientRect();
        const own = line.getBoundingClientRect();
        const height = line.classList.contains("cm-line")
          ? own.height
          : parseFloat(getComputedStyle(line).lineHeight);
        if (box.top < own.top - 1 || box.bottom > own.top + height + 1 || box.height <= 0) {
          misplaced.push(`${number}: ${box.top}–${box.bottom} against ${own.top}+${height}`);
        }
      }
      const first = spans[0]?.getBoundingClientRect();
      const last = spans.at(-1)?.getBoundingClientRect();
      return {
        numbers: spans.map((span) => Number(span.textContent)),
        misplaced,
        covers:
          first !== undefined &&
          last !== undefined &&
          (spans[0]?.textContent === "1" || first.top <= workspace.top) &&
          last.bottom >= workspace.bottom,
        lineCount: window.tools.lineCount(),
        lineTwoTop: spans.find((span) => span.textContent === "2")?.getBoundingClientRect().top,
      };
    });

  const consecutive = (numbers: number[]) => numbers.every((n, i) => i === 0 || n === numbers[i - 1]! + 1);

  it("numbers only the lines in view, each level with its line, and follows scrolling and zoom", async () => {
    const page = await openTools(markdown);
    await expect.poll(async () => (await gutterState(page)).numbers.length).toBeGreaterThan(0);
    const start = await gutterState(page);
    expect(start.lineCount).toBe(65);
    expect(start.misplaced).toEqual([]);
    expect([start.numbers[0], consecutive(start.numbers), start.covers]).toEqual([1, true, true]);
    expect(start.numbers.length).toBeLessThan(65);

    await page.evaluate(() => (document.querySelector(".quorvane-workspace")!.scrollTop = 900));
    await expect.poll(async () => (await gutterState(page)).numbers[0]).toBeGreaterThan(5);
    const scrolled = await gutterState(page);
    expect([scrolled.misplaced, consecutive(scrolled.numbers), scrolled.covers]).toEqual([[], true, true]);

    await page.evaluate(() => (document.querySelector(".quorvane-workspace")!.scrollTop = 0));
    await page.evaluate(() => window.tools.setZoom(175));
    await expect
      .poll(async () => (await gutterState(page)).lineTwoTop)
      .toBeGreaterThan((start.lineTwoTop ?? 0) + 5);
    const zoomed = await gutterState(page);
    expect([zoomed.misplaced, consecutive(zoomed.numbers), zoomed.covers]).toEqual([[], true, true]);
    await page.close();
  });

  it("draws one number where several lines share a screen line", async () => {
    const page = await openTools("one\ntwo\nthree\n\n| a | b |\n| - | - |\n| c | d |\n\nlast\n");
    await expect.poll(() => page.locator(".line-number-gutter > span").count()).toBeGreaterThan(0);
    const drawn = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>(".line-number-gutter > span")].map((span) => ({
        number: Number(span.textContent),
        top: Math.round(span.getBoundingClientRect().top),
      })),
    );
    const tops = drawn.map((line) => line.top);
    expect(new Set(tops).size).toBe(tops.length);
    // The soft-broken paragraph (1–3) and each table row (4–5, 6–7) keep their first
    // line's number.
    expect(drawn.map((line) => line.number)).toEqual([1, 4, 6, 8]);
    await page.close();
  });
});

// Text and positions through Ghostscript; poppler's pdftotext is not on every machine.
function pdfText(file: string, pageNumber: number, xml = false): string {
  if (spawnSync("gs", ["--version"]).status !== 0) {
    throw new Error("Ghostscript (gs) is needed to read the printed PDF");
  }
  const args = ["-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite"];
  if (xml) args.push("-dTextFormat=0");
  args.push(`-dFirstPage=${pageNumber}`, `-dLastPage=${pageNumber}`, "-sOutputFile=-", file);
  return execFileSync("gs", args, { encoding: "utf8" });
}

interface Span {
  x0: number;
  x1: number;
  y: number;
  size: number;
  text: string;
}

function pdfSpans(file: string, pageNumber: number): Span[] {
  const xml = pdfText(file, pageNumber, true);
  return [...xml.matchAll(/<span bbox="([\d.]+) ([\d.]+) ([\d.]+) [\d.]+"[^>]*size="([\d.]+)">([\s\S]*?)<\/span>/g)].map(
    (hit) => ({
      x0: Number(hit[1]),
      y: Number(hit[2]),
      x1: Number(hit[3]),
      size: Number(hit[4]),
      text: [...hit[5]!.matchAll(/c="([^"]*)"/g)].map((c) => c[1]).join(""),
    }),
  );
}

// Ghostscript may cut one line into several spans (after a kerned first letter, say).
function pdfLines(spans: Span[]): Span[] {
  const lines = new Map<number, Span>();
  for (const span of [...spans].sort((a, b) => a.x0 - b.x0)) {
    const line = lines.get(span.y);
    if (line === undefined) lines.set(span.y, { ...span });
    else
      lines.set(span.y, {
        x0: Math.min(line.x0, span.x0),
        x1: Math.max(line.x1, span.x1),
        y: span.y,
        size: Math.max(line.size, span.size),
        text: line.text + span.text,
      });
  }
  return [...lines.values()];
}

function mediaBox(pdf: Buffer): [number, number] {
  const hit = /\/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]/.exec(pdf.toString("latin1"));
  return [Number(hit?.[1]), Number(hit?.[2])];
}

const MM = 72 / 25.4;

const printParts = (page: Page) =>
  page.evaluate(() => ({
    articles: document.querySelectorAll("#quorvane-print").length,
    styles: [...document.querySelectorAll("style")].filter((style) =>
      style.textContent?.includes("#quorvane-print"),
    ).length,
  }));

async function printToPdf(
  page: Page,
  options: PrintOptions,
  name: string,
): Promise<{ file: string; pdf: Buffer }> {
  // The browser's own print would open its dialog; the print stays until "afterprint".
  await page.evaluate(() => {
    window.print = () => {};
  });
  await page.evaluate(([o, title]) => window.tools.print(o, title), [options, "notes.md"] as const);
  expect(await printParts(page)).toEqual({ articles: 1, styles: 1 });
  const pdf = await page.pdf({ preferCSSPageSize: true });
  // Printing fires "afterprint", which removes the print's article and style.
  expect(await printParts(page)).toEqual({ articles: 0, styles: 0 });
  const file = join(scratch, name);
  await writeFile(file, pdf);
  return { file, pdf };
}

// Where text lands on a page depends on the font's metrics: print with a font that
// scripts/install-deps installs (fonts-dejavu-core), never one Chromium would replace.
const PRINT_FONT = "DejaVu Serif";

describe("printing", () => {
  beforeAll(() => {
    const match = spawnSync("fc-match", ["-f", "%{family}", PRINT_FONT], { encoding: "utf8" });
    if (!match.stdout.split(",").includes(PRINT_FONT)) {
      throw new Error(`the font "${PRINT_FONT}" is missing: run scripts/install-deps (fonts-dejavu-core)`);
    }
  });

  const paragraphs = Array.from({ length: 40 }, (_, i) => `Paragraph ${i + 1} of the notes.`).join("\n\n");

  it("prints header and footer codes, the margins and the largest font on every page", async () => {
    const page = await openTools(paragraphs);
    const today = await page.evaluate(() => new Date().toLocaleDateString());
    // A first print whose dialog never closed is cleaned up by the second.
    await page.evaluate(() => {
      window.print = () => {};
    });
    await page.evaluate(
      (family) => window.tools.print({ family, size: 16, style: "regular", page: null }),
      PRINT_FONT,
    );
    expect(await printParts(page)).toEqual({ articles: 1, styles: 1 });
    const { file, pdf } = await printToPdf(
      page,
      {
        family: PRINT_FONT,
        size: 96,
        style: "bold",
        page: {
          paper: "A4",
          orientation: "portrait",
          left: 30,
          right: 12.5,
          top: 25,
          bottom: 25,
          header: "Page &p of &f",
          footer: '&lLeft "q" \\ end&r&d',
        },
      },
      "codes.pdf",
    );
    const [width, height] = mediaBox(pdf);
    expect([Math.round(width), Math.round(height)]).toEqual([595, 842]);

    const third = pdfText(file, 3);
    expect(third).toContain("Page 3 of notes.md");
    expect(third).toMatch(new RegExp(`Left "q" \\\\ end\\s+${today.replace(/[./]/g, "\\$&")}`));

    const spans = pdfSpans(file, 3);
    const body = pdfLines(spans).filter((line) => line.text.includes("Paragraph"));
    expect(body.length).toBeGreaterThan(0);
    for (const span of body) {
      expect(span.size).toBeCloseTo(54, 1); // 72 px
      expect(span.x0).toBeCloseTo(30 * MM, 0);
    }
    const date = spans.find((span) => span.text.includes(today.slice(0, 3)) && span.y > height / 2);
    expect(width - (date?.x1 ?? 0)).toBeCloseTo(12.5 * MM, -0.5);
    const header = spans.filter((span) => span.y < 25 * MM);
    expect(header.map((span) => span.text).join("")).toBe("Page 3 of notes.md");
    await page.close();
  });

  it("without a page setup prints only the article, at the smallest font, and repeats a table's header row", async () => {
    const rows = Array.from({ length: 70 }, (_, i) => `| cell ${i + 1} | x |`).join("\n");
    const page = await openTools(`# Title\n\n| Head one | Head two |\n| - | - |\n${rows}\n`);
    const { file } = await printToPdf(page, { family: PRINT_FONT, size: 6, style: "regular", page: null }, "plain.pdf");
    const first = pdfText(file, 1);
    expect(first).toContain("Title");
    expect(first).not.toContain("Screen only marker");
    expect(first).not.toContain("notes.md");
    const sizes = pdfLines(pdfSpans(file, 1))
      .filter((line) => line.text.includes("cell"))
      .map((line) => line.size);
    expect(sizes.length).toBeGreaterThan(0);
    expect(new Set(sizes)).toEqual(new Set([6])); // 8 px
    const second = pdfText(file, 2);
    expect(second).toMatch(/Head one\s+Head two/);
    expect(second).not.toContain("cell 1 ");
    await page.close();
  });
});
