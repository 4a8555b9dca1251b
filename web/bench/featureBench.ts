// Which of the editor package's features costs the time at 1 MiB: ready time and the
// median keystroke with each feature switched off in turn, and where one keystroke of
// each variant spends its time (self time by function, unminified build). Run on demand:
// npx vite-node bench/featureBench.ts [KiB]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser } from "playwright-core";
import { build } from "vite";
import { servePage } from "../tests/e2e/servePage";
import { generateMarkdown } from "./generateMarkdown";

const kib = Number(process.argv[2] ?? 1024);
// A third argument picks variants by index, e.g. "0,8".
const only = process.argv[3]?.split(",").map(Number);
const outDir = mkdtempSync(join(tmpdir(), "quorvane-feature-bench-"));
await build({
  configFile: fileURLToPath(new URL("../vite.config.ts", import.meta.url)),
  root: fileURLToPath(new URL("./featureHarness", import.meta.url)),
  logLevel: "error",
  build: {
    outDir,
    emptyOutDir: true,
    minify: false,
    rolldownOptions: {
      input: fileURLToPath(
        new URL("./featureHarness/index.html", import.meta.url),
      ),
    },
  },
});

type Styles = { package: boolean; app: boolean; skipOffscreen?: boolean };

const VARIANTS: [string, string[], Styles][] = [
  ["program's features and styles", [], { package: true, app: true }],
  ["without code-mirror", ["code-mirror"], { package: true, app: true }],
  ["without list-item", ["list-item"], { package: true, app: true }],
  ["without table", ["table"], { package: true, app: true }],
  ["without link-tooltip", ["link-tooltip"], { package: true, app: true }],
  ["without cursor", ["cursor"], { package: true, app: true }],
  ["without placeholder", ["placeholder"], { package: true, app: true }],
  ["without app stylesheet", [], { package: true, app: false }],
  ["without any stylesheet", [], { package: false, app: false }],
  [
    "with offscreen blocks unrendered (content-visibility)",
    [],
    { package: true, app: true, skipOffscreen: true },
  ],
  [
    "no features at all",
    [
      "code-mirror",
      "list-item",
      "table",
      "link-tooltip",
      "cursor",
      "placeholder",
    ],
    { package: true, app: true },
  ],
];

async function measure(
  browser: Browser,
  url: string,
  markdown: string,
  off: string[],
  styles: Styles,
) {
  const page = await browser.newPage({
    viewport: { width: 1100, height: 800 },
  });
  await page.addInitScript(
    (value) => {
      window.__FEATURE_BENCH__ = value;
    },
    { markdown, off, styles },
  );
  await page.goto(url);
  await page.waitForFunction(() => window.__benchReady !== undefined, null, {
    timeout: 600_000,
  });
  const { ready, parse, serialize } = await page.evaluate(() => {
    const r = window.__benchReady!;
    return { ready: r.ready - r.start, parse: r.parse, serialize: r.serialize };
  });
  await page.keyboard.press("Control+End");
  await page.waitForTimeout(800);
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
  for (let i = 0; i < 15; i++) {
    await page.keyboard.press("a");
    await page.waitForTimeout(40);
  }
  await page.waitForTimeout(500);
  const times = await page.evaluate(
    () => (window as unknown as { __keyTimes: number[] }).__keyTimes,
  );
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  await cdp.send("Profiler.start");
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press("b");
    await page.waitForTimeout(40);
  }
  const { profile } = (await cdp.send("Profiler.stop")) as { profile: Profile };
  await page.close();
  const sorted = [...times].sort((a, b) => a - b);
  return {
    ready,
    parse,
    serialize,
    keystroke: sorted[Math.floor(sorted.length / 2)] ?? NaN,
    top: topSelf(profile),
  };
}

interface Profile {
  nodes: {
    id: number;
    callFrame: { functionName: string; lineNumber: number };
  }[];
  samples: number[];
  timeDeltas: number[];
}

// The five functions with the most self time, per keystroke.
function topSelf(profile: Profile): string {
  const self = new Map<number, number>();
  profile.samples.forEach((id, i) =>
    self.set(id, (self.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)),
  );
  const byName = new Map<string, number>();
  for (const node of profile.nodes) {
    const name = node.callFrame.functionName || "(anonymous)";
    if (name === "(idle)") continue;
    byName.set(name, (byName.get(name) ?? 0) + (self.get(node.id) ?? 0));
  }
  return [...byName.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 5)
    .map(([name, us]) => `${name} ${(us / 5000).toFixed(0)}`)
    .join(", ");
}

const server = await servePage(outDir);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});
try {
  const markdown = generateMarkdown(kib * 1024);
  console.log(
    `${kib} KiB\tready ms\tparse ms\tserialise ms\tkeystroke median ms\ttop self time per keystroke (ms)`,
  );
  for (const [index, [name, off, styles]] of VARIANTS.entries()) {
    if (only !== undefined && !only.includes(index)) continue;
    const r = await measure(browser, server.url, markdown, off, styles);
    console.log(
      `${name}\t${r.ready.toFixed(0)}\t${r.parse.toFixed(0)}\t${r.serialize.toFixed(0)}\t${r.keystroke.toFixed(1)}\t${r.top}`,
    );
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(outDir, { recursive: true, force: true });
}
