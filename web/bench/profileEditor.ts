// Where the editor's time goes: a CPU profile of loading a generated note and of typing
// at its end, summed by function (self time). Run on demand:
// npx vite-node bench/profileEditor.ts [KiB]
import { chromium } from "playwright-core";
import { servePage } from "../tests/e2e/servePage";
import {
  buildEditorHarness,
  removeEditorHarness,
} from "../tests/e2e/editor/buildHarness";
import { generateMarkdown } from "./generateMarkdown";

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  children?: number[];
}
interface Profile {
  nodes: ProfileNode[];
  samples: number[];
  timeDeltas: number[];
}

function summarise(profile: Profile, top = 25): string {
  const self = new Map<number, number>();
  profile.samples.forEach((id, i) =>
    self.set(id, (self.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)),
  );
  const byName = new Map<string, number>();
  for (const node of profile.nodes) {
    const { functionName, lineNumber } = node.callFrame;
    const key = `${functionName || "(anonymous)"}:${lineNumber + 1}`;
    byName.set(key, (byName.get(key) ?? 0) + (self.get(node.id) ?? 0));
  }
  return [...byName.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, top)
    .map(([name, us]) => `${(us / 1000).toFixed(0).padStart(7)} ms  ${name}`)
    .join("\n");
}

const kib = Number(process.argv[2] ?? 1024);
const server = await servePage(await buildEditorHarness({ readable: true }));
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});
try {
  const page = await browser.newPage({
    viewport: { width: 1100, height: 800 },
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await page.addInitScript(
    (text) => {
      window.__EDITOR_HARNESS__ = { documents: [{ markdown: text }] };
    },
    generateMarkdown(kib * 1024),
  );
  await cdp.send("Profiler.start");
  await page.goto(server.url);
  await page.waitForFunction(
    () => (window.__editorRecord?.ready.length ?? 0) >= 1,
    null,
    {
      timeout: 600_000,
    },
  );
  const load = (await cdp.send("Profiler.stop")).profile as Profile;
  console.log(
    `loading ${kib} KiB, self time by function:\n${summarise(load)}\n`,
  );
  await page.keyboard.press("Control+End");
  await page.waitForTimeout(1500);
  // Single keystrokes stopped before the debounced update, so it stays out of the figure.
  await cdp.send("Profiler.start");
  await page.keyboard.press("a");
  await page.waitForTimeout(100);
  const typing = (await cdp.send("Profiler.stop")).profile as Profile;
  console.log(
    `one keystroke at the end, self time by function:\n${summarise(typing)}\n`,
  );
  await page.waitForTimeout(1500);
  await cdp.send("Profiler.start");
  await page.waitForTimeout(400);
  await page.keyboard.press("b");
  await page.waitForTimeout(400);
  const settled = (await cdp.send("Profiler.stop")).profile as Profile;
  console.log(
    `one keystroke and its debounced update, self time by function:\n${summarise(settled)}`,
  );
} finally {
  await browser.close();
  await server.close();
  removeEditorHarness();
}
