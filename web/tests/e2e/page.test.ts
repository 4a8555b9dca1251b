import { describe, expect, it } from "vitest";
import packageJson from "../../package.json" with { type: "json" };
import { installFakeHost } from "./fakeHost";
import { usePageSession } from "./pageSession";

const session = usePageSession();

describe("the built page under the host's policy", () => {
  it("runs in preview mode: one untitled tab, and About shows the built-in version", async () => {
    const { page } = session;
    await page.goto(session.url);
    await expect
      .poll(() => page.locator('.document-tab [role="tab"]').allTextContents())
      .toEqual(["Untitled"]);
    await page.locator(".view-menu > summary").click();
    await page.getByRole("menuitem", { name: "About…" }).click();
    await expect
      .poll(() => page.locator("dialog .about-text").nth(1).textContent())
      .toBe(`Version ${packageJson.version}`);
    expect(await page.locator("#root[data-kesti-frame-tb]").count()).toBe(1);
  });

  it("talks to the host's page internals when they are present", async () => {
    const { page } = session;
    const host = await installFakeHost(page, {
      answers: { "plugin:app|version": { ok: "host-1" } },
    });
    await page.goto(session.url);
    await host.waitForCalls("restore_session");
    await page.locator(".view-menu > summary").click();
    await page.getByRole("menuitem", { name: "About…" }).click();
    await expect
      .poll(() => page.locator("dialog .about-text").nth(1).textContent())
      .toBe("Version host-1");
    expect((await host.calls("restore_session")).map((c) => c.args)).toEqual([
      {},
    ]);
  });

  it("shows only the tab preview row, with its icon, in the preview window", async () => {
    const { page } = session;
    await page.addInitScript(() => {
      Object.assign(window, {
        __QUORVANE_DRAG_PREVIEW__: { title: "notes.md", dark: true },
      });
    });
    await page.goto(session.url);
    await expect
      .poll(() => page.textContent(".native-tab-preview"))
      .toBe("notes.md");
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    expect(
      await page
        .locator("button, details, .quorvane-tabs, .quorvane-toolbar")
        .count(),
    ).toBe(0);
    const iconWidth = await page
      .locator(".native-tab-preview img")
      .evaluate((img: HTMLImageElement) =>
        img.decode().then(() => img.naturalWidth),
      );
    expect(iconWidth).toBe(32);
    const row = await page.locator(".native-tab-preview").evaluate((el) => {
      const style = getComputedStyle(el);
      return [
        style.height,
        style.backgroundColor,
        getComputedStyle(document.body).overflow,
      ];
    });
    expect(row).toEqual(["38px", "rgb(32, 32, 32)", "hidden"]);
  });

  it("carries the title-bar markers in the markup and lists the application stylesheet last", async () => {
    const { page } = session;
    const response = await page.goto(session.url);
    const html = (await response!.text()).replace(/\s+/g, " ");
    expect(html).toContain(
      '<div id="root" data-kesti-frame-tb><span id="frame-tb-bootstrap" hidden></span></div>',
    );
    await page.waitForSelector(".quorvane-app");
    expect(await page.locator("#frame-tb-bootstrap").count()).toBe(0);
    expect(
      await page.locator("#root").getAttribute("data-kesti-frame-tb"),
    ).toBe("");
    const sheets = await page.evaluate(() =>
      [...document.styleSheets].map((sheet) =>
        [...sheet.cssRules].some((rule) =>
          rule.cssText.includes("--code-keyword"),
        ),
      ),
    );
    expect(sheets.at(-1)).toBe(true);
  });

  it("loads at start nothing that only the switched-off editor features use", async () => {
    const { page } = session;
    const loaded: Promise<[string, string]>[] = [];
    page.on("response", (response) => {
      if (/\.(js|css)$/.test(response.url()))
        loaded.push(response.text().then((text) => [response.url(), text]));
    });
    await page.goto(session.url);
    await page.waitForSelector(".quorvane-canvas .ProseMirror");
    const files = await Promise.all(loaded);
    expect(files.length).toBeGreaterThan(0);
    // Math typesetting, the slash menu and block handles, the top bar.
    const offOnly = /katex|milkdown-slash-menu|milkdown-block-handle|milkdown-top-bar/i;
    expect(files.filter(([, text]) => offOnly.test(text)).map(([url]) => url)).toEqual([]);
  });

  it("draws the tab strip before the editor's code has arrived, and the first tab only with its editor", async () => {
    const { page } = session;
    const response = await page.goto(session.url);
    const preloads = [
      ...(await response!.text()).matchAll(/<link rel="modulepreload" crossorigin href="([^"]+)">/g),
    ].map((m) => m[1]!);
    const editorChunk = preloads.find((href) => href.includes("/DocumentEditor-"));
    expect(editorChunk).toBeDefined();
    // Everything the first screen runs is named by the page, so that it is all fetched at once.
    const loaded: string[] = [];
    page.on("request", (request) => {
      if (request.url().endsWith(".js")) loaded.push(new URL(request.url()).pathname);
    });
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route(`**${editorChunk}`, async (route) => {
      await held;
      await route.continue();
    });
    await page.reload();
    await page.waitForSelector(".quorvane-tabs");
    await expect.poll(() => page.locator(".quorvane-loading").textContent()).toBe("Restoring your quorvane…");
    expect(await page.locator(".document-tab, .quorvane-toolbar").count()).toBe(0);
    release();
    await page.waitForSelector(".quorvane-canvas .ProseMirror");
    expect(await page.locator(".document-tab").count()).toBe(1);
    const main = (await page.locator('script[type="module"]').getAttribute("src"))!;
    expect(loaded.filter((path) => path !== main && !preloads.includes(path))).toEqual([]);
  });

  it("the problem watch sees a policy violation", async () => {
    const { page, watch } = session;
    await page.goto(session.url);
    await page.waitForSelector(".quorvane-app");
    await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.inlineRan = true";
      document.head.append(script);
    });
    await expect
      .poll(() =>
        watch.problems.some((p) =>
          p.startsWith("policy violation: script-src"),
        ),
      )
      .toBe(true);
    expect(await page.evaluate(() => "inlineRan" in window)).toBe(false);
    // Seen and expected: leave the list empty for the shared check.
    watch.problems.length = 0;
  });
});
