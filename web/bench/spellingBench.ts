// Spelling's cost to the typist in Chromium, on the editor harness with a scripted host:
// a keystroke at the end of the document with spelling off and on, the time from the
// editor being ready to the first underline on screen, and what an edit sends again.
// The host answers after a delay per call (default 40 ms, about what the real check of
// one slice of 64 chunks costs). Run on demand:
//   npx vite-node bench/spellingBench.ts [-- sizes in KiB] [--delay=ms]
import { chromium, type Page } from "playwright-core";
import { servePage } from "../tests/e2e/servePage";
import {
  buildEditorHarness,
  removeEditorHarness,
} from "../tests/e2e/editor/buildHarness";
import { generateMarkdown } from "./generateMarkdown";

const args = process.argv.slice(2);
const delay = Number(args.find((a) => a.startsWith("--delay="))?.slice(8) ?? 40);
const sizes = args.map(Number).filter((n) => n > 0);
const KIB = sizes.length > 0 ? sizes : [100, 1024];
const KEYSTROKES = 25;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

interface SpellingRecord {
  calls: { texts: number; at: number }[];
}

// The scripted host: "eiusmod" is the one misspelt word of the generated notes.
function installHost(callDelay: number) {
  const record: SpellingRecord = { calls: [] };
  Object.assign(window, { __spelling: record });
  window.__KESTI_INTERNALS__ = {
    invoke: async (command: string, args: unknown) => {
      if (command !== "spelling_check") return null;
      const { texts } = args as { texts: string[] };
      record.calls.push({ texts: texts.length, at: performance.now() });
      await new Promise((resolve) => setTimeout(resolve, callDelay));
      return texts.map((text) =>
        [...text.matchAll(/eiusmod/gu)].map((hit) => ({
          start: hit.index,
          length: 7,
          replacement: null,
        })),
      );
    },
    listen: () => 1,
    unlisten: () => {},
    metadata: { currentWindow: { label: "main" } },
  };
}

async function keystrokes(page: Page): Promise<number[]> {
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
  return page.evaluate(
    () => (window as unknown as { __keyTimes: number[] }).__keyTimes,
  );
}

const server = await servePage(await buildEditorHarness());
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});
try {
  console.log(
    "size\tspelling\tready ms\tfirst call after ready ms\tfirst underline after ready ms\tcalls\ttexts\tkeystroke median ms\tmax ms\ttexts after edit",
  );
  for (const kib of KIB) {
    const markdown = generateMarkdown(kib * 1024);
    for (const spelling of [false, true]) {
      const page = await browser.newPage({ viewport: { width: 1100, height: 800 } });
      await page.addInitScript((text) => {
        window.__EDITOR_HARNESS__ = { documents: [{ markdown: text }] };
      }, markdown);
      if (spelling) await page.addInitScript(installHost, delay);
      await page.goto(server.url);
      await page.waitForFunction(() => (window.__editorRecord?.ready.length ?? 0) >= 1, null, {
        timeout: 600_000,
      });
      const readyAt = await page.evaluate(() => window.__editorRecord!.ready[0]!.at);
      const ready = readyAt - (await page.evaluate(() => window.__editorRecord!.mountedAt));
      let firstMark = NaN;
      let firstCall = NaN;
      let sent = { calls: 0, texts: 0 };
      if (spelling) {
        const at = await page.evaluate(
          () =>
            new Promise<number>((resolve) => {
              const look = () => {
                const shown = [...document.querySelectorAll(".spelling-error")].some((e) => {
                  const box = e.getBoundingClientRect();
                  return box.bottom > 0 && box.top < innerHeight;
                });
                if (shown) resolve(performance.now());
                else requestAnimationFrame(look);
              };
              look();
            }),
        );
        firstMark = at - readyAt;
        firstCall =
          (await page.evaluate(
            () => (window as unknown as { __spelling: SpellingRecord }).__spelling.calls[0]!.at,
          )) - readyAt;
        // Let the whole first run finish before the keystrokes.
        await page.waitForFunction(() => {
          const calls = (window as unknown as { __spelling: SpellingRecord }).__spelling.calls;
          return calls.length > 0 && performance.now() - calls.at(-1)!.at > 1500;
        }, null, { timeout: 600_000 });
        sent = await page.evaluate(() => {
          const calls = (window as unknown as { __spelling: SpellingRecord }).__spelling.calls;
          return { calls: calls.length, texts: calls.reduce((n, c) => n + c.texts, 0) };
        });
      }
      const times = await keystrokes(page);
      let afterEdit = "";
      if (spelling) {
        await page.waitForTimeout(1500);
        afterEdit = String(
          await page.evaluate(() => {
            const calls = (window as unknown as { __spelling: SpellingRecord }).__spelling.calls;
            return calls.reduce((n, c) => n + c.texts, 0);
          }) - sent.texts,
        );
      }
      console.log(
        [
          `${kib} KiB`,
          spelling ? "on" : "off",
          ready.toFixed(0),
          spelling ? firstCall.toFixed(0) : "",
          spelling ? firstMark.toFixed(0) : "",
          spelling ? sent.calls : "",
          spelling ? sent.texts : "",
          median(times).toFixed(1),
          Math.max(...times).toFixed(1),
          afterEdit,
        ].join("\t"),
      );
      await page.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
  removeEditorHarness();
}
