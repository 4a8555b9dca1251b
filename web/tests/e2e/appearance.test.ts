import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { installFakeHost } from "./fakeHost";
import { usePageSession } from "./pageSession";
import { addWorkspaceFixture, PAGE_SETUP_MARKUP } from "./workspaceFixture";

const session = usePageSession();

const SCREENSHOTS =
  process.env.QUORVANE_SCREENSHOTS ?? join(tmpdir(), "quorvane-screenshots");

// [light, dark] for every theme variable of the page.
const THEME: Record<string, [string, string]> = {
  "--surface": ["#f9f9f9", "#272727"],
  "--text": ["#1b1b1b", "#f0f0f0"],
  "--muted": ["#616161", "#b6b6b6"],
  "--chrome": ["#cddfeb", "#202020"],
  "--canvas": ["#f9f9f9", "#272727"],
  "--toolbar": ["#eff4f8", "#2b2b2b"],
  "--status": ["#f1f4f8", "#202020"],
  "--hover": ["#e5ebf0", "#383838"],
  "--border": ["#d8dfe6", "#414141"],
  "--input-border": ["#b7bec5", "#626262"],
  "--code-background": ["#eee", "#333"],
  "--code-selection": ["#dedede", "#696969"],
  "--code-keyword": ["#7c28a4", "#d6a4ff"],
  "--code-string": ["#176b32", "#a8d69e"],
  "--code-number": ["#93520b", "#f4c58e"],
  "--code-comment": ["#626b73", "#adb5be"],
  "--code-function": ["#075f9e", "#8dcefa"],
};

// The editor package's own colours in the dark theme.
const CREPE_DARK: Record<string, string> = {
  "--crepe-color-surface": "#292c31",
  "--crepe-color-surface-low": "#24272c",
  "--crepe-color-on-surface": "#e5e7eb",
  "--crepe-color-on-surface-variant": "#a6b0bf",
  "--crepe-color-outline": "#677286",
  "--crepe-color-primary": "#a9c7ff",
  "--crepe-color-secondary": "#414752",
  "--crepe-color-on-secondary": "#e5e7eb",
  "--crepe-color-inverse": "#dadfe8",
  "--crepe-color-on-inverse": "#202124",
  "--crepe-color-inline-code": "#f99",
  "--crepe-color-error": "#f99",
  "--crepe-color-hover": "#343a45",
  "--crepe-color-selected": "#394963",
  "--crepe-color-inline-area": "#343a45",
};

/** Resolves each variable, as seen from the element, and each expected literal to rgb(). */
async function resolveColours(
  page: Page,
  selector: string,
  expected: Record<string, string>,
): Promise<{ actual: Record<string, string>; wanted: Record<string, string> }> {
  return page.evaluate(
    ([sel, table]) => {
      const scope = document.querySelector(sel)!;
      const probe = document.createElement("span");
      scope.append(probe);
      const colour = (value: string) => {
        probe.style.color = value;
        return getComputedStyle(probe).color;
      };
      const actual: Record<string, string> = {};
      const wanted: Record<string, string> = {};
      for (const [name, literal] of Object.entries(table)) {
        actual[name] = colour(`var(${name})`);
        wanted[name] = colour(literal);
      }
      probe.remove();
      return { actual, wanted };
    },
    [selector, expected] as const,
  );
}

async function chooseTheme(
  page: Page,
  name: "Light" | "Dark" | "Use system theme",
) {
  await page.locator(".view-menu > summary").click();
  await page.getByRole("menuitemradio", { name }).click();
}

async function style(
  page: Page,
  selector: string,
  properties: string[],
): Promise<string[]> {
  return page
    .locator(selector)
    .first()
    .evaluate(
      (element, names) =>
        names.map((n) => getComputedStyle(element).getPropertyValue(n)),
      properties,
    );
}

describe("themes", () => {
  it("switches every page and editor-package colour between light and dark at once", async () => {
    const { page } = session;
    await page.goto(session.url);
    await addWorkspaceFixture(page);
    const light = Object.fromEntries(
      Object.entries(THEME).map(([k, [l]]) => [k, l]),
    );
    const dark = Object.fromEntries(
      Object.entries(THEME).map(([k, [, d]]) => [k, d]),
    );

    await chooseTheme(page, "Light");
    expect(await page.getAttribute("html", "data-theme")).toBe("light");
    let seen = await resolveColours(page, ".quorvane-canvas", light);
    expect(seen.actual).toEqual(seen.wanted);
    seen = await resolveColours(page, ".milkdown", {
      "--crepe-color-background": light["--surface"]!,
      "--crepe-color-on-background": light["--text"]!,
    });
    expect(seen.actual).toEqual(seen.wanted);

    await chooseTheme(page, "Dark");
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    expect(
      await page.evaluate(() => document.documentElement.style.colorScheme),
    ).toBe("dark");
    seen = await resolveColours(page, ".quorvane-canvas", dark);
    expect(seen.actual).toEqual(seen.wanted);
    seen = await resolveColours(page, ".milkdown", {
      ...CREPE_DARK,
      "--crepe-color-background": dark["--surface"]!,
      "--crepe-color-on-background": dark["--text"]!,
    });
    expect(seen.actual).toEqual(seen.wanted);
    expect(
      await style(page, ".document-message", ["color", "background-color"]),
    ).toEqual(["rgb(255, 218, 176)", "rgb(72, 52, 30)"]);
    expect(
      await style(page, ".search-match", ["color", "background-color"]),
    ).toEqual(["rgb(255, 242, 174)", "rgb(103, 90, 33)"]);
  });

  it("follows the system's colour scheme while the theme is system", async () => {
    const { page } = session;
    await page.emulateMedia({ colorScheme: "dark" });
    await page.goto(session.url);
    await expect
      .poll(() => page.getAttribute("html", "data-theme"))
      .toBe("dark");
    await page.emulateMedia({ colorScheme: "light" });
    await expect
      .poll(() => page.getAttribute("html", "data-theme"))
      .toBe("light");
  });

  it("survives a reload in preview mode through local storage", async () => {
    const { page } = session;
    await page.goto(session.url);
    await chooseTheme(page, "Dark");
    await page.reload();
    await expect
      .poll(() => page.getAttribute("html", "data-theme"))
      .toBe("dark");
    const dark = page.getByRole("menuitemradio", {
      name: "Dark",
      includeHidden: true,
    });
    expect(await dark.getAttribute("aria-checked")).toBe("true");
  });

  it("looks right in both themes (screenshots)", async () => {
    const { page } = session;
    mkdirSync(SCREENSHOTS, { recursive: true });
    await page.goto(session.url);
    await addWorkspaceFixture(page);
    for (const theme of ["Light", "Dark"] as const) {
      await chooseTheme(page, theme);
      await page.locator(".fixture-app").screenshot({
        path: join(SCREENSHOTS, `workspace-${theme.toLowerCase()}.png`),
      });
      await page.locator(".view-menu > summary").click();
      await page.locator(".view-menu .window-submenu > summary").click();
      await page.screenshot({
        path: join(SCREENSHOTS, `view-menu-${theme.toLowerCase()}.png`),
      });
      await page.getByRole("menuitem", { name: "About…" }).click();
      await page.waitForSelector("dialog[open]");
      await page.screenshot({
        path: join(SCREENSHOTS, `about-${theme.toLowerCase()}.png`),
      });
      await page.keyboard.press("Escape");
      await expect.poll(() => page.locator("dialog").count()).toBe(0);
    }
  });
});

describe("layout", () => {
  it("sets the fixed sizes of the frame, editor and dialogs", async () => {
    const { page } = session;
    await page.goto(session.url);
    await addWorkspaceFixture(page);
    expect(
      await style(page, ".fixture .quorvane-tabs", ["height", "padding-left"]),
    ).toEqual(["40px", "12px"]);
    expect(
      await style(page, ".fixture .window-controls button", [
        "width",
        "height",
      ]),
    ).toEqual(["46px", "39px"]);
    expect(
      await style(page, ".fixture .line-number-gutter", [
        "font-size",
        "user-select",
      ]),
    ).toEqual(["12px", "none"]);
    expect(
      await style(page, ".fixture .ProseMirror h1", [
        "font-size",
        "font-weight",
        "margin-top",
      ]),
    ).toEqual(["32px", "600", "0px"]);
    // Two-digit numbers replace the package's label, except in a list with a start number.
    const labels = await page.evaluate(() =>
      [...document.querySelectorAll(".fixture ol .label-wrapper")].map((el) => [
        getComputedStyle(el, "::before").content,
        getComputedStyle(el.querySelector(".label")!).display === "none",
      ]),
    );
    const counted = ['counter(quorvane-list, decimal-leading-zero) "."', true];
    expect(labels).toEqual([counted, counted, ["none", false]]);
  });

  it.each<[number, string[], string[], string, string]>([
    [701, ["4px", "12px"], ["11px"], "0px", "2"],
    [700, ["4px", "8px"], ["11px"], "0px", "2"],
    [501, ["4px", "8px"], ["11px"], "0px", "2"],
    [500, ["4px", "8px"], ["11px"], "0px", "1"],
    [480, ["4px", "8px"], ["10px"], "-70px", "1"],
  ])(
    "at %i px: toolbar padding %o, status %o, View menu left %s, page setup columns %s",
    async (width, toolbar, status, viewLeft, columns) => {
      const { page } = session;
      await page.setViewportSize({ width, height: 700 });
      await page.goto(session.url);
      await addWorkspaceFixture(page);
      await addWorkspaceFixture(page, PAGE_SETUP_MARKUP);
      await page.evaluate(() =>
        document
          .querySelector<HTMLDialogElement>(".fixture-page-setup")!
          .showModal(),
      );
      expect(
        await style(page, ".fixture .quorvane-toolbar", [
          "padding-top",
          "padding-left",
        ]),
      ).toEqual(toolbar);
      expect(
        await style(page, ".fixture .quorvane-status", ["font-size"]),
      ).toEqual(status);
      expect(await style(page, ".view-menu-items", ["left"])).toEqual([
        viewLeft,
      ]);
      const layout = await style(page, ".page-setup-layout", [
        "grid-template-columns",
      ]);
      expect(layout[0]!.split(" ")).toHaveLength(Number(columns));
      expect(
        (await style(page, ".page-preview", ["display"]))[0] === "none",
      ).toBe(columns === "1");
    },
  );

  it("hides the line-number gutter in print", async () => {
    const { page } = session;
    await page.goto(session.url);
    await addWorkspaceFixture(page);
    expect(await style(page, ".line-number-gutter", ["display"])).toEqual([
      "block",
    ]);
    await page.emulateMedia({ media: "print" });
    expect(await style(page, ".line-number-gutter", ["display"])).toEqual([
      "none",
    ]);
  });
});

describe("appearance with a scripted host", () => {
  it("saves one after another, ignores other windows meanwhile, and sets the window theme", async () => {
    const { page } = session;
    const host = await installFakeHost(page, {
      answers: {
        load_appearance: { ok: { zoom: 130 } },
        save_appearance: { hold: true },
      },
    });
    await page.goto(session.url);
    await expect.poll(() => host.listenerCount("quorvane-appearance")).toBe(1);
    await chooseTheme(page, "Dark");
    await page.keyboard.press("Control+Equal");
    const [first] = await host.waitForCalls("save_appearance");
    expect(first!.args).toEqual({ patch: { theme: "dark" } });
    await host.emit("quorvane-appearance", { theme: "light", zoom: 60 });
    await host.release(first!, { ok: { theme: "dark", zoom: 130 } });
    const calls = await host.waitForCalls("save_appearance", 2);
    expect(calls[1]!.args).toEqual({ patch: { zoom: 140 } });
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    await host.release(calls[1]!, {
      ok: { theme: "dark", zoom: 140, fontSize: 20 },
    });
    await expect
      .poll(async () =>
        (await host.calls("plugin:window|set_theme")).map(
          (c) => (c.args as { value: unknown }).value,
        ),
      )
      .toEqual([null, "dark"]);
    // Nothing in flight: another window's change now shows.
    await host.emit("quorvane-appearance", { theme: "light" });
    await expect
      .poll(() => page.getAttribute("html", "data-theme"))
      .toBe("light");
  });

  it("takes the page zoom keys and the Ctrl wheel from the browser", async () => {
    const { page } = session;
    const host = await installFakeHost(page, {
      answers: {
        save_appearance: [
          { ok: { zoom: 110 } },
          { ok: { zoom: 100 } },
          { ok: { zoom: 110 } },
        ],
      },
    });
    await page.goto(session.url);
    await page.evaluate(() => {
      const seen: boolean[] = [];
      Object.assign(window, { seenDefaults: seen });
      window.addEventListener("keydown", (e) => seen.push(e.defaultPrevented));
      window.addEventListener("wheel", (e) => seen.push(e.defaultPrevented));
    });
    await page.keyboard.press("Control+Equal");
    await page.keyboard.press("Control+Digit0");
    await page.mouse.move(300, 300);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    const zooms = (await host.waitForCalls("save_appearance", 3)).map(
      (c) => (c.args as { patch: { zoom: number } }).patch.zoom,
    );
    expect(zooms).toEqual([110, 100, 110]);
    const seen = await page.evaluate(
      () => (window as unknown as { seenDefaults: boolean[] }).seenDefaults,
    );
    expect(seen.filter((prevented) => prevented)).toHaveLength(3);
  });

  it("About shows the host's version; the Font dialog answers Enter and Alt keys", async () => {
    const { page } = session;
    const host = await installFakeHost(page, {
      answers: {
        "plugin:app|version": { ok: "7.7.7" },
        save_appearance: { ok: { fontSize: 14 } },
      },
    });
    await page.goto(session.url);
    await page.locator(".view-menu > summary").click();
    await page.getByRole("menuitem", { name: "About…" }).click();
    await expect
      .poll(() => page.locator("dialog p").nth(1).textContent())
      .toBe("Version 7.7.7");
    expect(await page.locator("dialog .primary").getAttribute("title")).toBe(
      "Close (Alt+C)",
    );
    await page.keyboard.press("Alt+c");
    await expect.poll(() => page.locator("dialog").count()).toBe(0);

    await page.locator(".view-menu > summary").click();
    await page.getByRole("menuitem", { name: "Font…" }).click();
    const size = page.getByLabel("Size (pt)");
    await size.fill("1e1");
    expect(await page.getByRole("button", { name: "Apply" }).isDisabled()).toBe(
      true,
    );
    await size.press("Enter");
    expect(await host.calls("save_appearance")).toEqual([]);
    await size.fill("10.5");
    await size.press("Enter");
    const [save] = await host.waitForCalls("save_appearance");
    expect(save!.args).toEqual({
      patch: { fontFamily: "Segoe UI", fontSize: 14, fontStyle: "regular" },
    });
    await expect.poll(() => page.locator("dialog").count()).toBe(0);
  });
});
