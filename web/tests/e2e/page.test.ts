import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import packageJson from "../../package.json" with { type: "json" };
import { servePage } from "./servePage";

const dist = fileURLToPath(new URL("../../dist", import.meta.url));

let browser: Browser;
let server: Awaited<ReturnType<typeof servePage>>;
let page: Page;
let problems: string[];

beforeAll(async () => {
  if (!existsSync(`${dist}/index.html`))
    throw new Error("build the page first: npm run build");
  server = await servePage(dist);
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
  page = await browser.newPage();
  problems = [];
  page.on("pageerror", (error) =>
    problems.push(`page error: ${error.message}`),
  );
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      console.error(
        `policy violation: ${event.violatedDirective} ${event.blockedURI}`,
      );
    });
  });
  return () => page.close();
});

describe("the built page under the host's policy", () => {
  it("runs in preview mode with the built-in version; a ping fails", async () => {
    await page.goto(server.url);
    await expect
      .poll(() => page.textContent("#app-version"))
      .toBe(packageJson.version);
    await page.getByRole("button", { name: "Ping host" }).click();
    await expect
      .poll(() => page.textContent("#bridge-answer"))
      .toMatch(/^TypeError: /);
    expect(await page.locator("#root[data-kesti-frame-tb]").count()).toBe(1);
    expect(problems).toEqual([]);
  });

  it("talks to the host's page internals when they are present", async () => {
    await page.addInitScript(() => {
      const internals = {
        metadata: { currentWindow: { label: "main" } },
        calls: [] as string[],
        invoke(command: string) {
          internals.calls.push(command);
          return command === "plugin:app|version"
            ? Promise.resolve(`host-${internals.calls.length}`)
            : Promise.reject(`Command ${command} not found`);
        },
        listen: () => 1,
        unlisten: () => {},
      };
      Object.assign(window, { __KESTI_INTERNALS__: internals });
    });
    await page.goto(server.url);
    await expect.poll(() => page.textContent("#app-version")).toBe("host-1");
    await page.getByRole("button", { name: "Ping host" }).click();
    await expect.poll(() => page.textContent("#bridge-answer")).toBe("host-2");
    expect(problems).toEqual([]);
  });

  it("shows only the tab preview row, with its icon, in the preview window", async () => {
    await page.addInitScript(() => {
      Object.assign(window, {
        __QUORVANE_DRAG_PREVIEW__: { title: "notes.md", dark: true },
      });
    });
    await page.goto(server.url);
    await expect
      .poll(() => page.textContent(".native-tab-preview"))
      .toBe("notes.md");
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    expect(await page.locator("button").count()).toBe(0);
    const iconWidth = await page
      .locator(".native-tab-preview img")
      .evaluate((img: HTMLImageElement) =>
        img.decode().then(() => img.naturalWidth),
      );
    expect(iconWidth).toBe(32);
    expect(problems).toEqual([]);
  });
});
