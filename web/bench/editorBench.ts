// Speed of the editor in Chromium: from handing a document to the editor until it is
// ready, and one keystroke at the end of the document (input to the next frame).
// Run on demand: npm run bench:editor [-- sizes in KiB, e.g. 100 1024 5120]
import { chromium } from "playwright-core";
import { servePage } from "../tests/e2e/servePage";
import {
  buildEditorHarness,
  removeEditorHarness,
} from "../tests/e2e/editor/buildHarness";
import { generateMarkdown } from "./generateMarkdown";

const sizes = process.argv
  .slice(2)
  .map(Number)
  .filter((n) => n > 0);
const KIB = sizes.length > 0 ? sizes : [100, 1024, 5120];
const KEYSTROKES = 25;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

const server = await servePage(await buildEditorHarness());
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});
try {
  console.log(
    "size\tready ms\tfirst frame ms\tkeystroke median ms\tkeystroke max ms\teditor elements",
  );
  for (const kib of KIB) {
    const markdown = generateMarkdown(kib * 1024);
    const page = await browser.newPage({
      viewport: { width: 1100, height: 800 },
    });
    await page.addInitScript((text) => {
      window.__EDITOR_HARNESS__ = { documents: [{ markdown: text }] };
    }, markdown);
    await page.goto(server.url);
    await page.waitForFunction(
      () => (window.__editorRecord?.ready.length ?? 0) >= 1,
      null,
      {
        timeout: 600_000,
      },
    );
    const ready = await page.evaluate(async () => {
      const record = window.__editorRecord!;
      const readyAt = record.ready[0]!.at;
      const framed = await new Promise<number>((resolve) =>
        requestAnimationFrame(() => resolve(performance.now())),
      );
      return {
        ready: readyAt - record.mountedAt,
        frame: framed - record.mountedAt,
      };
    });
    await page.keyboard.press("Control+End");
    await page.waitForTimeout(1000);
    await page.evaluate(() => {
      const times: number[] = [];
      Object.assign(window, { __keyTimes: times });
      window.addEventListener(
        "keydown",
        (event) => {
          const start = event.timeStamp;
          requestAnimationFrame(() => {
            // Style and layout of the changed document belong to the frame.
            getSelection()?.getRangeAt(0).getBoundingClientRect();
            times.push(performance.now() - start);
          });
        },
        true,
      );
    });
    for (let i = 0; i < KEYSTROKES; i++) {
      await page.keyboard.press("a");
      await page.waitForTimeout(40);
    }
    await page.waitForTimeout(1000);
    const times = await page.evaluate(
      () => (window as unknown as { __keyTimes: number[] }).__keyTimes,
    );
    // The editable element's size, which the browser's work per key grows with.
    const elements = await page.evaluate(() => document.querySelectorAll(".ProseMirror *").length);
    console.log(
      `${kib} KiB\t${ready.ready.toFixed(0)}\t${ready.frame.toFixed(0)}\t${median(times).toFixed(1)}\t${Math.max(...times).toFixed(1)}\t${elements}`,
    );
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
  removeEditorHarness();
}
