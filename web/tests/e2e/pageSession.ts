// One Chromium and one loopback server for a test file, a fresh page per test, and the
// problem watch checked after every test.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import { watchProblems, type ProblemWatch } from "./problems";
import { servePage } from "./servePage";

export const DIST =
  process.env.QUORVANE_WEB_DIST ??
  fileURLToPath(new URL("../../dist", import.meta.url));

export interface PageSession {
  readonly url: string;
  readonly page: Page;
  readonly watch: ProblemWatch;
}

export function usePageSession(
  viewport = { width: 1100, height: 800 },
): PageSession {
  let browser: Browser | undefined;
  let server: Awaited<ReturnType<typeof servePage>> | undefined;
  let page: Page | undefined;
  let watch: ProblemWatch | undefined;

  beforeAll(async () => {
    if (!existsSync(`${DIST}/index.html`))
      throw new Error("build the page first: npm run build");
    server = await servePage(DIST);
    browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  beforeEach(async () => {
    page = await browser!.newPage({ viewport });
    watch = await watchProblems(page);
  });

  afterEach(async () => {
    try {
      watch?.expectNone();
    } finally {
      await page?.close();
    }
  });

  return {
    get url() {
      return server!.url;
    },
    get page() {
      return page!;
    },
    get watch() {
      return watch!;
    },
  };
}
