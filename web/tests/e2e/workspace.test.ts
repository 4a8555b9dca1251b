import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Document } from "../../src/host/types";
import { installFakeHost, type FakeHost } from "./fakeHost";
import { usePageSession } from "./pageSession";

const session = usePageSession();

const ONE_WINDOW = { ok: [{ label: "main", number: 1, tabs: [], activeId: "" }] };

function file(id: string, path: string, markdown: string): Document {
  return {
    id,
    path,
    name: path.slice(path.lastIndexOf("/") + 1),
    markdown,
    savedMarkdown: markdown,
    encoding: "UTF-8",
    lineEnding: "LF",
    savedLineEnding: "LF",
    diskRevision: "r1",
  };
}

const tabTexts = (page: Page) =>
  page.locator('.document-tab [role="tab"]').allTextContents();
const activePanel = (page: Page) =>
  page.locator('section[role="tabpanel"]:not([hidden])');
const messageLine = (page: Page) =>
  page.locator(".document-message span").textContent();

// The page polls for launch files on an interval; those calls belong to no action.
async function commandsAfter(host: FakeHost, index: number): Promise<string[]> {
  return (await host.calls())
    .filter((c) => c.index > index && c.command !== "take_launch_files")
    .map((c) => c.command);
}

describe("the workspace on a scripted host", () => {
  it("opens, re-activates, edits and saves a file, and adds a tab", async () => {
    const { page } = session;
    const plan = file("host-id", "/notes/Plan.md", "# Plan\n\nFirst step\n");
    const host = await installFakeHost(page, {
      answers: {
        restore_session: { ok: { session: null, epoch: 2 } },
        list_windows: ONE_WINDOW,
        take_launch_files: { ok: [] },
        open_documents: [{ ok: [plan] }, { ok: [{ ...plan, id: "host-id-2" }] }],
        recent_files: [{ ok: [] }, { ok: ["/notes/Plan.md"] }],
        save_document: {
          ok: { document: { ...plan, diskRevision: "r2" }, warning: null },
        },
      },
    });
    await page.goto(session.url);
    await expect.poll(() => tabTexts(page)).toEqual(["Untitled"]);
    expect((await host.calls("restore_session")).map((c) => c.args)).toEqual([{}]);

    await activePanel(page).locator(".ProseMirror").waitFor();
    await host.waitUntilIdle();
    await page.keyboard.press("Control+o");
    await expect.poll(() => tabTexts(page)).toEqual(["Untitled", "Plan.md"]);
    const ids = await page
      .locator(".document-tab")
      .evaluateAll((tabs) => tabs.map((t) => (t as HTMLElement).dataset.tabId));
    expect(ids[1]).not.toBe("host-id");
    await expect
      .poll(() => activePanel(page).locator(".ProseMirror").textContent())
      .toContain("First step");

    // The same file (the host gives its canonical path again) only comes to the front.
    await page.locator('.document-tab [role="tab"]').first().click();
    await page.keyboard.press("Control+o");
    await expect
      .poll(() => page.locator(".document-tab.active").getAttribute("data-tab-id"))
      .toBe(ids[1]);
    expect(await tabTexts(page)).toEqual(["Untitled", "Plan.md"]);
    await expect.poll(async () => (await host.calls("remember_file")).map((c) => c.args)).toEqual([
      { path: "/notes/Plan.md" },
      { path: "/notes/Plan.md" },
    ]);

    const editor = activePanel(page).locator(".ProseMirror");
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(" done");
    await expect.poll(() => tabTexts(page)).toEqual(["Untitled", "Plan.md ●"]);

    await page.keyboard.press("Control+s");
    const [save] = await host.waitForCalls("save_document");
    const sent = (save!.args as { document: Document; saveAs: boolean });
    expect(sent.saveAs).toBe(false);
    expect(sent.document).toMatchObject({ id: ids[1], path: "/notes/Plan.md" });
    expect(sent.document.markdown).toContain("First step done");
    await expect.poll(() => tabTexts(page)).toEqual(["Untitled", "Plan.md"]);
    // The checkpoint goes out at once after the save, carrying the saved state.
    const after = await commandsAfter(host, save!.index);
    expect(after.slice(0, 2)).toEqual(["checkpoint_session", "recent_files"]);
    // A debounced checkpoint of the edit may have gone out before the save: not that one.
    const [checkpoint] = (await host.calls("checkpoint_session")).filter((c) => c.index > save!.index);
    const stored = (checkpoint!.args as { session: { documents: Document[] }; epoch: number });
    expect(stored.epoch).toBe(2);
    expect(stored.session.documents[1]).toMatchObject({
      savedMarkdown: sent.document.markdown,
      diskRevision: "r2",
    });

    await page.getByRole("button", { name: "New tab" }).first().click();
    await expect.poll(() => tabTexts(page)).toEqual(["Untitled", "Plan.md", "Untitled"]);
    await page.locator(".file-menu > summary").click();
    await page.locator(".file-menu .window-submenu:first-of-type > summary").click();
    await expect
      .poll(() => page.locator(".recent-list button").allTextContents())
      .toEqual(["Plan.md"]);
    // The submenu panel opens beside its entry, inside the window, once the next frame placed it.
    const offset = async () => {
      const [entry, panel] = await Promise.all([
        page.locator(".file-menu .window-submenu:first-of-type > summary").boundingBox(),
        page.locator(".file-menu .window-submenu:first-of-type > div").boundingBox(),
      ]);
      return [Math.round(panel!.x - entry!.x - entry!.width), Math.round(panel!.y - entry!.y)];
    };
    await expect.poll(offset).toEqual([0, 0]);
  });

  it("shows a file that cannot be read in the message line and leaves the other tabs alone", async () => {
    const { page } = session;
    const notes = file("notes", "/notes/notes.md", "My own notes\n");
    const fresh = file("ignored", "/notes/fresh.md", "Fresh text\n");
    const host = await installFakeHost(page, {
      answers: {
        restore_session: {
          ok: { session: { documents: [notes], activeId: "notes", layout: null }, epoch: 0 },
        },
        recent_files: { ok: ["/notes/gone.md"] },
        list_windows: ONE_WINDOW,
        // Held, so the page's own interval cannot take the files before the test sends them.
        take_launch_files: { hold: true },
        open_recent: { fail: "Could not open the document: No such file or directory (os error 2)" },
      },
    });
    await page.goto(session.url);
    const [first] = await host.waitForCalls("take_launch_files");
    await host.release(first!, { ok: [] });
    await expect.poll(() => tabTexts(page)).toEqual(["notes.md"]);
    await host.emit("quorvane-open-files", null);
    const second = (await host.waitForCalls("take_launch_files", 2))[1]!;
    await host.release(second, {
      ok: [
        { document: null, error: "/notes/bad.md: This file is not valid UTF-8 or BOM-marked UTF-16. Its contents were not changed." },
        { document: fresh, error: null },
      ],
    });
    await expect.poll(() => tabTexts(page)).toEqual(["notes.md", "fresh.md"]);
    await expect
      .poll(() => messageLine(page))
      .toBe("/notes/bad.md: This file is not valid UTF-8 or BOM-marked UTF-16. Its contents were not changed.");

    await page.getByRole("button", { name: "Dismiss message" }).click();
    await page.locator(".file-menu > summary").click();
    await page.locator(".file-menu .window-submenu:first-of-type > summary").click();
    await page.locator(".recent-list button", { hasText: "gone.md" }).click();
    await expect
      .poll(() => messageLine(page))
      .toBe("Could not open the document: No such file or directory (os error 2)");
    expect(await tabTexts(page)).toEqual(["notes.md", "fresh.md"]);
    await page.locator('.document-tab [role="tab"]').first().click();
    await expect
      .poll(() => activePanel(page).locator(".ProseMirror").textContent())
      .toBe("My own notes");
    expect(await page.locator(".quorvane-app").getAttribute("aria-busy")).toBe("false");
  });

  it("reorders tabs by the browser's drag and drop in a plain browser", async () => {
    const { page } = session;
    await page.goto(session.url);
    await expect.poll(() => tabTexts(page)).toEqual(["Untitled"]);
    await page.locator(".new-tab").click();
    await page.locator(".new-tab").click();
    const ids = () => page.locator(".document-tab").evaluateAll((tabs) => tabs.map((t) => (t as HTMLElement).dataset.tabId));
    const [first, second, third] = await ids();
    // Past the centre of the last tab: it goes last.
    const last = await page.locator(".document-tab").nth(2).boundingBox();
    await page.locator(".document-tab").first().dragTo(page.locator(".document-tab").nth(2), {
      targetPosition: { x: last!.width - 4, y: last!.height / 2 },
    });
    await expect.poll(ids).toEqual([second, third, first]);
    expect(await page.locator(".document-tab.dragging, .tab-insertion-marker").count()).toBe(0);
    expect(await page.locator(".document-message").count()).toBe(0);
  });

  it("runs in a plain browser with one untitled tab and says where files open", async () => {
    const { page } = session;
    await page.goto(session.url);
    await expect.poll(() => tabTexts(page)).toEqual(["Untitled"]);
    expect(await page.locator(".window-number").count()).toBe(0);
    // Only the desktop program can import Notepad's tabs.
    await page.locator(".file-menu > summary").click();
    expect(
      await page.getByRole("menuitem", { name: "Import from Notepad…" }).isDisabled(),
    ).toBe(true);
    await page.locator(".file-menu > summary").click();
    await activePanel(page).locator(".ProseMirror").waitFor();
    await page.keyboard.press("Control+s");
    await expect
      .poll(() => messageLine(page))
      .toBe("Opening and saving files are available in the Windows desktop app.");
  });

  it("takes a click in the blank space below the text as a click into the editor", async () => {
    const { page } = session;
    await page.goto(session.url);
    const surface = activePanel(page).locator(".ProseMirror");
    await surface.waitFor();
    const box = (await activePanel(page).locator(".quorvane-workspace").boundingBox())!;
    // Far below the one empty paragraph, near the bottom of the visible editor.
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 20);
    await page.keyboard.type("typed below");
    await expect.poll(() => surface.textContent()).toBe("typed below");
  });

  it("scrolls the tab strip left with its button while the last tab is active", async () => {
    const { page } = session;
    await page.setViewportSize({ width: 700, height: 600 });
    await page.goto(session.url);
    await activePanel(page).locator(".ProseMirror").waitFor();
    for (let i = 0; i < 9; i++) await page.locator(".new-tab").click();
    await expect.poll(() => tabTexts(page).then((t) => t.length)).toBe(10);
    const list = page.locator('.quorvane-tabs [role="tablist"]');
    const scrollLeft = () => list.evaluate((l) => l.scrollLeft);
    // The new tab is active and in view: the strip stands at its right end.
    await expect.poll(() => page.getByRole("button", { name: "Scroll tabs right" }).isDisabled()).toBe(true);
    const atEnd = await scrollLeft();
    expect(atEnd).toBeGreaterThan(0);
    await page.getByRole("button", { name: "Scroll tabs left" }).click();
    await expect.poll(scrollLeft).toBeLessThan(atEnd);
    await expect.poll(() => page.getByRole("button", { name: "Scroll tabs right" }).isDisabled()).toBe(false);
    // Once the smooth scroll has settled, the strip stays there: nothing brings the active tab back.
    const settled = () =>
      list.evaluate(
        (l) =>
          new Promise<boolean>((resolve) => {
            const before = l.scrollLeft;
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(l.scrollLeft === before)));
          }),
      );
    await expect.poll(settled).toBe(true);
    expect(await scrollLeft()).toBeLessThan(atEnd);
  });
});

describe("what a person notices on the page", () => {
  // Typed into the preview's one tab, whose name follows its text.
  async function typeIntoTab(page: Page, text: string) {
    await page.goto(session.url);
    const surface = activePanel(page).locator(".ProseMirror");
    await surface.waitFor();
    await surface.click();
    await page.keyboard.type(text);
    await expect.poll(() => tabTexts(page)).toEqual([`${text.slice(0, 20)} ●`]);
  }

  it("shortens a long tab name, never its modified mark", async () => {
    const { page } = session;
    await typeIntoTab(page, "WWWWWWWWWWWWWWWWWWWWWWWW");
    const drawn = await page.locator('.document-tab [role="tab"]').evaluate((tab) => {
      const box = tab.getBoundingClientRect();
      const mark = tab.querySelector('[aria-label="Unsaved changes"]')!.getBoundingClientRect();
      return { markWidth: mark.width, markInside: mark.left >= box.left && mark.right <= box.right + 0.5 };
    });
    expect(drawn.markWidth).toBeGreaterThan(4);
    expect(drawn.markInside).toBe(true);
  });

  it("keeps the page setup's help open while the user types a header and a footer", async () => {
    const { page } = session;
    await page.goto(session.url);
    await activePanel(page).locator(".ProseMirror").waitFor();
    await page.locator(".file-menu > summary").click();
    await page.getByRole("menuitem", { name: "Page setup…" }).click();
    const dialog = page.locator("dialog.minimal-page-setup");
    await dialog.getByText("Input values", { exact: true }).click();
    const help = dialog.getByText("Use &f for filename", { exact: false });
    await expect.poll(() => help.isVisible()).toBe(true);
    await dialog.getByLabel("Header", { exact: true }).click();
    await page.keyboard.type("&f");
    await dialog.getByLabel("Footer", { exact: true }).click();
    await page.keyboard.type("Page &p");
    expect(await help.isVisible()).toBe(true);
    expect(await dialog.locator(".mini-page p").first().textContent()).toBe("&f");
  });

  it("draws questions and notes in dialogs as text, and only failures in the error colour", async () => {
    const { page } = session;
    await typeIntoTab(page, "draft");
    const colours = (selector: string) =>
      page.evaluate((within) => {
        const dialog = document.querySelector(`dialog[open]${within}`)!;
        const colour = (element: Element | null) => (element ? getComputedStyle(element).color : null);
        return {
          heading: colour(dialog.querySelector("h2")),
          texts: [...dialog.querySelectorAll("p:not([role=alert])")].map(colour),
          alerts: [...dialog.querySelectorAll("p[role=alert]")].map(colour),
        };
      }, selector);
    const ERROR = { light: "rgb(160, 57, 57)", dark: "rgb(255, 180, 171)" };
    for (const theme of ["light", "dark"] as const) {
      await page.evaluate((value) => document.documentElement.setAttribute("data-theme", value), theme);

      await page.locator(".close-tab").click();
      const prompt = await colours("");
      // The question is text; the file's name is the muted secondary text.
      expect(prompt.texts[0]).toBe(prompt.heading);
      await page.locator("dialog[open]").getByRole("button", { name: "Cancel" }).click();

      await page.locator('summary[aria-label="Table"]').click();
      await page.locator(".table-popup").getByText("Insert table…", { exact: true }).click();
      await page.getByLabel("Number of rows").fill("201");
      const table = await colours("");
      expect(table.texts).toEqual([table.heading]);
      expect(table.alerts).toEqual([ERROR[theme]]);
      await page.locator("dialog[open]").getByRole("button", { name: "Cancel" }).click();

      await page.locator(".file-menu > summary").click();
      await page.getByRole("menuitem", { name: "Page setup…" }).click();
      const setup = await colours(".minimal-page-setup");
      // The sample page is white paper in both themes.
      expect(new Set(setup.texts)).toEqual(new Set(["rgb(27, 27, 27)"]));
      await page.locator("dialog[open]").getByRole("button", { name: "Cancel" }).click();
    }
  });
});

