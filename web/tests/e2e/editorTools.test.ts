// The search pane, status bar, outline, Go to line and gutter as a tab's editor mounts
// them, on the built page with a scripted host.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Document } from "../../src/host/types";
import { installFakeHost } from "./fakeHost";
import { usePageSession } from "./pageSession";

const session = usePageSession();

const fillers = (from: number, count: number) =>
  Array.from({ length: count }, (_, i) => `Filler ${from + i}`);
// Enough text after the second heading for it to scroll to the top.
const MARKDOWN = [
  "# Plan",
  "The cat sat on the cat mat.",
  ...fillers(1, 40),
  "## Steps",
  "Feed the cat.",
  ...fillers(41, 30),
  "Last line",
].join("\n\n");
// Logical lines: one per block.
const STEPS_LINE = 43;
const LAST_LINE = 75;

async function openDocument(
  page: Page,
  appearance: Record<string, unknown> = {},
  markdown = MARKDOWN,
) {
  const plan: Document = {
    id: "plan",
    path: "/notes/plan.md",
    name: "plan.md",
    markdown: `${markdown}\n`,
    savedMarkdown: `${markdown}\n`,
    encoding: "UTF-8",
    lineEnding: "CRLF",
    savedLineEnding: "CRLF",
    diskRevision: "r1",
  };
  const host = await installFakeHost(page, {
    answers: {
      restore_session: {
        ok: { session: { documents: [plan], activeId: "plan", layout: null }, epoch: 1 },
      },
      list_windows: { ok: [{ label: "main", number: 1, tabs: [], activeId: "" }] },
      take_launch_files: { ok: [] },
      recent_files: { ok: [] },
      load_appearance: { ok: appearance },
    },
  });
  await page.goto(session.url);
  await host.waitUntilIdle();
  await editor(page).waitFor();
  // Ready: the status bar shows the loaded document's counts.
  await expect.poll(() => statusLine(page)).toBe("Ln 1, Col 1");
  return host;
}

const editor = (page: Page) => page.locator(".ProseMirror").first();
const statusLine = (page: Page) =>
  page.locator(".status-document > span").first().textContent();
const editorText = (page: Page) => editor(page).innerText();
const focusInEditor = (page: Page) =>
  editor(page).evaluate((root) => root.contains(document.activeElement));

/** True when the element's middle lies inside the workspace's visible part. */
const inView = (page: Page, element: Locator) =>
  element.evaluate((node) => {
    const workspace = node.closest(".quorvane-workspace")!.getBoundingClientRect();
    const box = node.getBoundingClientRect();
    const middle = (box.top + box.bottom) / 2;
    return middle > workspace.top && middle < workspace.bottom;
  });

async function editMenu(page: Page, entry: string) {
  await page.locator(".edit-menu > summary").click();
  await page.locator(".edit-menu-items").getByRole("menuitem", { name: entry }).click();
}

describe("the editor's tools on the page", () => {
  it("finds a word, replaces all in one undo step, and steps with F3", async () => {
    const { page } = session;
    const host = await openDocument(page);
    await editor(page).click();
    await page.keyboard.press("Control+h");
    const pane = page.getByRole("search", { name: "Find and replace" });
    const find = pane.getByRole("textbox", { name: "Find text" });
    await expect.poll(() => find.evaluate((f) => f === document.activeElement)).toBe(true);
    await find.fill("cat");
    const status = pane.getByRole("status");
    await expect.poll(() => status.textContent()).toBe("3 matches");
    expect(await page.locator(".ProseMirror .search-match").count()).toBe(3);

    await pane.getByRole("textbox", { name: "Replace with" }).fill("dog");
    await pane.getByRole("button", { name: "Replace All" }).click({ timeout: 120_000 });
    await expect.poll(() => status.textContent()).toBe("Replaced 3 matches");
    // The replace's own change, once its debounced update has marked the tab, leaves it.
    await expect.poll(() => page.title()).toBe("● plan.md — Quorvane");
    expect(await status.textContent()).toBe("Replaced 3 matches");
    const replaced = await editorText(page);
    expect(replaced).toContain("The dog sat on the dog mat.");
    expect(replaced).toContain("Feed the dog.");
    expect(replaced).not.toContain("cat");

    const beforeUndo = (await host.calls()).length;
    await editMenu(page, "Undo");
    await expect.poll(() => editorText(page)).toContain("The cat sat on the cat mat.");
    expect(await editorText(page)).not.toContain("dog");
    await expect.poll(() => page.locator(".ProseMirror .search-match").count()).toBe(3);

    // The debounced update after the undo clears the feedback; let it pass first. Only
    // that update hands the undone text to the workspace, whose checkpoint then carries it.
    await expect
      .poll(async () =>
        (await host.calls("checkpoint_session")).some(
          (call) =>
            call.index >= beforeUndo &&
            JSON.stringify(call.args).includes("The cat sat on the cat mat."),
        ),
      )
      .toBe(true);
    // Escape in the find field closes the pane and returns to the text.
    await find.press("Escape");
    expect(await pane.count()).toBe(0);
    expect(await focusInEditor(page)).toBe(true);
    await page.locator(".outline-heading").first().click();
    await expect.poll(() => statusLine(page)).toBe("Ln 1, Col 1");
    await page.keyboard.press("F3");
    await expect.poll(() => status.textContent()).toBe("Match 1 of 3");
    await page.keyboard.press("F3");
    expect(await status.textContent()).toBe("Match 2 of 3");
    expect(await page.evaluate(() => getSelection()?.toString())).toBe("cat");
    await page.keyboard.press("Shift+F3");
    expect(await status.textContent()).toBe("Match 1 of 3");
  });

  it("scrolls a match far below into view while the find field keeps the focus", async () => {
    const { page } = session;
    // No spelling line appearing above the text while the test measures.
    await openDocument(page, { spellcheck: false });
    await editor(page).click();
    await page.keyboard.press("Control+f");
    const pane = page.getByRole("search", { name: "Find and replace" });
    const find = pane.getByRole("textbox", { name: "Find text" });
    await find.fill("Last line");
    const lastVisible = () => inView(page, editor(page).locator("> :last-child"));
    expect(await lastVisible()).toBe(false);
    for (const step of [() => find.press("Enter"), () => page.keyboard.press("F3")]) {
      await editor(page).locator("p").first().click();
      await page.keyboard.press("Control+Home");
      await expect.poll(lastVisible).toBe(false);
      await find.focus();
      await step();
      await expect.poll(() => pane.getByRole("status").textContent()).toBe("Match 1 of 1");
      expect(await find.evaluate((f) => f === document.activeElement)).toBe(true);
      await expect.poll(lastVisible).toBe(true);
    }
  });

  it("highlights matches inside a code block and steps onto one without moving the focus into it", async () => {
    const { page } = session;
    await openDocument(page, {}, "The cat.\n\n```js\nlet cat = 1;\ncat();\n```\n\nA cat after.");
    await editor(page).click();
    await page.keyboard.press("Control+f");
    const pane = page.getByRole("search", { name: "Find and replace" });
    await pane.getByRole("textbox", { name: "Find text" }).fill("cat");
    const status = pane.getByRole("status");
    await expect.poll(() => status.textContent()).toBe("4 matches");
    await expect.poll(() => page.locator(".cm-content .search-match").count()).toBe(2);
    expect(await page.locator(".ProseMirror .search-match").count()).toBe(4);

    await editor(page).locator("p").first().click({ position: { x: 1, y: 5 } });
    await expect.poll(() => statusLine(page)).toBe("Ln 1, Col 1");
    const inCode = () => page.evaluate(() => document.activeElement?.closest(".cm-editor") != null);
    await page.keyboard.press("F3");
    await expect.poll(() => status.textContent()).toBe("Match 1 of 4");
    await page.keyboard.press("F3");
    await expect.poll(() => status.textContent()).toBe("Match 2 of 4");
    expect(await inCode()).toBe(false);
    // The match is selected in the code block's own editor.
    await expect.poll(() => page.locator(".cm-selectionBackground").count()).toBeGreaterThan(0);
    await page.keyboard.press("F3");
    await expect.poll(() => status.textContent()).toBe("Match 3 of 4");
    expect(await inCode()).toBe(false);
    await page.keyboard.press("F3");
    await expect.poll(() => status.textContent()).toBe("Match 4 of 4");
    // Typed text lands on the selected match, in the paragraph after the code block.
    await page.keyboard.press("Escape");
    await page.keyboard.type("dog");
    await expect.poll(() => editorText(page)).toContain("A dog after.");
    expect(await editorText(page)).toContain("let cat = 1;");
  });

  it("shows the logical line and column, the counts and the document's format", async () => {
    const { page } = session;
    await openDocument(page);
    await editor(page).click();
    await page.keyboard.press("Control+End");
    await expect.poll(() => statusLine(page)).toBe(`Ln ${LAST_LINE}, Col 10`);
    const text = MARKDOWN.replace(/^#+ /gm, "").replace(/\n\n/g, "\n");
    const words = text.match(/[\p{L}\p{N}][\p{L}\p{N}\p{M}'’-]*/gu)!.length;
    const counts = page.locator(".status-document > span");
    expect(await counts.nth(1).textContent()).toBe(`${text.length} characters`);
    expect(await counts.nth(2).textContent()).toBe(`${words} words`);
    await page.keyboard.press("Shift+Home");
    await expect
      .poll(() => counts.nth(1).textContent())
      .toBe(`9 of ${text.length} characters`);
    expect(await page.locator(".status-meta").innerText()).toMatch(
      /100%\s+UTF-8\s+Windows \(CRLF\)/,
    );
  });

  it("lists the headings in the outline and jumps to one", async () => {
    const { page } = session;
    await openDocument(page);
    const outline = page.getByRole("complementary", { name: "Table of Content" });
    const headings = outline.locator(".outline-heading");
    expect(await headings.allTextContents()).toEqual(["Plan", "Steps"]);
    await headings.nth(1).click();
    await expect.poll(() => statusLine(page)).toBe(`Ln ${STEPS_LINE}, Col 1`);
    expect(await focusInEditor(page)).toBe(true);
    // The heading is scrolled to the top of the workspace.
    const offset = () =>
      page.evaluate(() => {
        const workspace = document.querySelector(".quorvane-workspace")!;
        const heading = document.querySelector(".ProseMirror h2")!;
        return Math.round(
          heading.getBoundingClientRect().top - workspace.getBoundingClientRect().top,
        );
      });
    await expect.poll(offset).toBeLessThan(40);
    expect(await offset()).toBeGreaterThanOrEqual(0);
  });

  it("keeps a long outline's view in place while it draws the entries scrolled to", async () => {
    const { page } = session;
    // Headings that wrap in the panel, taller than the list's estimate before it drew them,
    // a hundred at a time between short ones: each chunk drawn changes the estimate of the rest.
    const name = (i: number) => (Math.floor(i / 100) % 2 === 0 ? "of the plan, named at length to wrap" : "");
    const sections = Array.from({ length: 1500 }, (_, i) => `## Part ${i} ${name(i)}`);
    await openDocument(page, {}, ["# Many parts", ...sections].join("\n\n"));
    const nav = page.getByRole("complementary", { name: "Table of Content" }).locator("nav");
    const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    // The entry at a height below the list's top, or null over an empty box.
    const entryAt = (below: number) =>
      nav.evaluate((list, below) => {
        const box = list.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + 30, box.top + below)?.closest(".outline-heading");
        return hit instanceof HTMLElement && list.contains(hit) ? hit.title : null;
      }, below);
    await nav.evaluate((list) => void (list.scrollTop = list.scrollHeight));
    await expect.poll(() => entryAt(5)).not.toBeNull();
    expect(await nav.locator(".outline-heading").count()).toBeLessThan(600);
    const view = await nav.evaluate((list) => list.clientHeight);
    // Up one view at a time, past the drawn chunks: what was at the top moves down by a view.
    for (let step = 0; step < 12; step++) {
      const top = await entryAt(5);
      await nav.evaluate((list, view) => void (list.scrollTop -= view - 20), view);
      await expect.poll(() => entryAt(view - 15)).toBe(top);
      await frames();
    }
  });

  it("keeps the docked outline as tall as its row while the find pane opens and the window shrinks", async () => {
    const { page } = session;
    const sections = Array.from({ length: 80 }, (_, i) => `## Part ${i}\n\nText ${i}.`);
    await openDocument(page, {}, ["# Many parts", ...sections].join("\n\n"));
    const outline = page.getByRole("complementary", { name: "Table of Content" });
    await expect.poll(() => outline.locator(".outline-heading").count()).toBe(81);
    const fit = () =>
      outline.evaluate((aside) => {
        const row = aside.parentElement!.getBoundingClientRect();
        const box = aside.getBoundingClientRect();
        const list = aside.querySelector("nav")!;
        return {
          top: Math.round(box.top - row.top),
          bottom: Math.round(box.bottom - row.bottom),
          scrolls: list.scrollHeight > list.clientHeight,
        };
      });
    const fitted = { top: 0, bottom: 0, scrolls: true };
    expect(await fit()).toEqual(fitted);
    const rowTop = () => outline.evaluate((aside) => Math.round(aside.parentElement!.getBoundingClientRect().top));
    const before = await rowTop();
    await editor(page).click();
    await page.keyboard.press("Control+f");
    await page.getByRole("search", { name: "Find and replace" }).waitFor();
    await expect.poll(rowTop).toBeGreaterThan(before);
    await expect.poll(fit).toEqual(fitted);
    await page.setViewportSize({ width: 1100, height: 500 });
    await expect.poll(fit).toEqual(fitted);
    await page.setViewportSize({ width: 1100, height: 800 });
  });

  it("goes to a line from Ctrl+G, refusing one out of range", async () => {
    const { page } = session;
    await openDocument(page, { spellcheck: false });
    await editor(page).click();
    await page.keyboard.press("Control+End");
    await expect.poll(() => statusLine(page)).toBe(`Ln ${LAST_LINE}, Col 10`);
    await page.keyboard.press("Control+g");
    const dialog = page.getByRole("dialog", { name: "Go to line" });
    const field = dialog.getByRole("spinbutton", { name: "Line number" });
    expect(await dialog.locator("label").textContent()).toBe(
      `Line number (1–${LAST_LINE})`,
    );
    expect(await field.inputValue()).toBe(String(LAST_LINE));
    await field.fill(String(LAST_LINE + 1));
    await field.press("Enter");
    expect(await dialog.getByRole("alert").textContent()).toBe(
      `Enter a line number from 1 to ${LAST_LINE}.`,
    );
    await field.fill(String(STEPS_LINE + 1));
    await field.press("Enter");
    expect(await dialog.count()).toBe(0);
    await expect.poll(() => statusLine(page)).toBe(`Ln ${STEPS_LINE + 1}, Col 1`);
    // The line, far above the end, is scrolled into view.
    expect(await inView(page, editor(page).getByText("Feed the cat."))).toBe(true);
    await expect.poll(() => focusInEditor(page)).toBe(true);
    await page.keyboard.type("Go ");
    await expect.poll(() => editorText(page)).toContain("Go Feed the cat.");
  });

  it("goes to a line inside a code block far below and shows it", async () => {
    const { page } = session;
    const markdown = [...fillers(1, 60), "```js\nfirst();\nsecond();\n```", "Last line"].join("\n\n");
    await openDocument(page, { spellcheck: false }, markdown);
    await editor(page).locator("p").first().click();
    const second = editor(page).getByText("second();");
    expect(await inView(page, second)).toBe(false);
    await page.keyboard.press("Control+g");
    const field = page
      .getByRole("dialog", { name: "Go to line" })
      .getByRole("spinbutton", { name: "Line number" });
    await field.fill("62");
    await field.press("Enter");
    await expect.poll(() => statusLine(page)).toBe("Ln 62, Col 1");
    await expect.poll(() => inView(page, second)).toBe(true);
  });

  it("keeps the toolbar's buttons in place as the Style label changes", async () => {
    const { page } = session;
    await openDocument(page, {}, "# Plan\n\nBody text\n\n```\ncode\n```");
    const label = page.locator(".style-menu > summary");
    const bold = page.getByRole("button", { name: "Bold" });
    const place = async () => (await bold.boundingBox())!.x;
    const seen: [string | null, number][] = [];
    for (const text of ["Plan", "Body text", "code"]) {
      await editor(page).getByText(text, { exact: true }).click();
      await expect.poll(() => label.textContent()).not.toBe(seen.at(-1)?.[0] ?? "");
      seen.push([await label.textContent(), await place()]);
    }
    expect(seen.map(([text]) => text)).toEqual(["H1 ⌄", "Style ⌄", "Code ⌄"]);
    expect(new Set(seen.map(([, x]) => x)).size).toBe(1);
  });

  it("draws the Style menu's separator as a rule across the menu", async () => {
    const { page } = session;
    await openDocument(page);
    await page.locator(".style-menu > summary").click();
    const [menu, rule] = await page
      .locator(".style-menu .tool-menu-items")
      .evaluate((items) => [items.clientWidth, items.querySelector("hr")!.getBoundingClientRect().width]);
    expect(rule).toBeGreaterThan(menu! * 0.8);
  });

  it("numbers the lines in view beside the text when line numbers are on", async () => {
    const { page } = session;
    await openDocument(page, { lineNumbers: true });
    const gutter = page.locator(".line-number-gutter > span");
    await expect.poll(() => gutter.count()).toBeGreaterThan(5);
    expect(await gutter.first().textContent()).toBe("1");
    // The first number stands level with the heading's first screen line, once the
    // gutter has followed the last layout of the text.
    const offset = async () => {
      const [number, heading] = await Promise.all([
        gutter.first().boundingBox(),
        page.locator(".ProseMirror h1").boundingBox(),
      ]);
      return Math.abs(number!.y - heading!.y);
    };
    await expect.poll(offset).toBeLessThan(12);
    // Only the lines in view are drawn.
    expect(await gutter.count()).toBeLessThan(LAST_LINE);
  });
});

describe("a large document, drawn in full only near the view", () => {
  // Past the length from which far blocks are drawn as their text only; the tables are
  // drawn taller in full than as text, so the blocks around the view change height.
  const section = (n: number) => [
    ...Array.from({ length: 15 }, (_, i) => `Paragraph ${n}.${i} with *some* words that make the document long.`),
    `| Table ${n} | b |\n| - | - |\n| one | two |\n| three | four |`,
  ];
  const LARGE = [
    "# Start",
    ...Array.from({ length: 100 }, (_, n) => section(n)).flat(),
    "## Far away",
    "A far needle here.",
    "Last line",
  ].join("\n\n");

  // For each top-level block in the workspace's view: its text's start, and whether it
  // is drawn in full.
  const blocksInView = (page: Page) =>
    page.evaluate(() => {
      const area = document.querySelector(".quorvane-workspace")!.getBoundingClientRect();
      return [...document.querySelectorAll(".ProseMirror > *")]
        .filter((block) => {
          const box = block.getBoundingClientRect();
          return box.bottom > area.top && box.top < area.bottom && box.height > 0;
        })
        .map((block) => [
          (block.textContent ?? "").slice(0, 16),
          !block.classList.contains("block-placeholder") && !block.classList.contains("far-run"),
        ]);
    });
  const allFull = async (page: Page) => (await blocksInView(page)).every(([, full]) => full);

  it("draws the blocks in view in full after Ctrl+End, an outline jump, Go to line and a search step, numbered beside them", async () => {
    const { page } = session;
    await openDocument(page, { lineNumbers: true }, LARGE);
    // Far runs of blocks stand as one box each: the editor holds few elements.
    expect(await page.locator(".ProseMirror > .far-run").count()).toBeGreaterThan(10);
    expect(await page.locator(".ProseMirror *").count()).toBeLessThan(1500);

    await editor(page).click();
    await page.keyboard.press("Control+End");
    await expect.poll(() => statusLine(page)).toMatch(/^Ln [\d,]+, Col 10$/);
    await expect.poll(() => allFull(page)).toBe(true);
    expect((await blocksInView(page)).map(([text]) => text)).toContain("Last line");
    const gutter = page.locator(".line-number-gutter > span");
    // The status bar and the gutter agree once the far runs are read.
    const lineOf = async () => (await statusLine(page))!.match(/[\d,]+/)![0].replaceAll(",", "");
    await expect.poll(async () => (await gutter.last().textContent()) === (await lineOf())).toBe(true);
    const last = Number(await lineOf());
    // Level with the line; the gutter draws itself anew after changes, so read it again.
    const level = async () => {
      const [number, line] = await Promise.all([
        gutter.last().boundingBox(),
        editor(page).getByText("Last line").boundingBox(),
      ]);
      return number !== null && line !== null && Math.abs(number.y - line.y) < 12;
    };
    await expect.poll(level).toBe(true);

    const outline = page.getByRole("complementary", { name: "Table of Content" });
    await outline.locator(".outline-heading").first().click();
    await expect.poll(() => statusLine(page)).toBe("Ln 1, Col 1");
    await expect.poll(async () => (await blocksInView(page))[0]?.[0]).toBe("Start");
    expect(await allFull(page)).toBe(true);

    // Go to line: the cursor's line is scrolled into view and drawn in full.
    await page.keyboard.press("Control+g");
    const field = page.getByRole("dialog", { name: "Go to line" }).getByRole("spinbutton", { name: "Line number" });
    await field.fill("800");
    await field.press("Enter");
    await expect.poll(() => statusLine(page)).toBe("Ln 800, Col 1");
    const cursorInView = () =>
      page.evaluate(() => {
        const area = document.querySelector(".quorvane-workspace")!.getBoundingClientRect();
        const node = getSelection()?.focusNode;
        const box = (node instanceof Element ? node : node?.parentElement)?.getBoundingClientRect();
        return box !== undefined && box.top >= area.top && box.bottom <= area.bottom;
      });
    await expect.poll(cursorInView).toBe(true);
    await expect.poll(() => allFull(page)).toBe(true);

    await page.keyboard.press("Control+f");
    const pane = page.getByRole("search", { name: "Find and replace" });
    await pane.getByRole("textbox", { name: "Find text" }).fill("needle");
    await page.keyboard.press("F3");
    await expect.poll(() => pane.getByRole("status").textContent()).toBe("Match 1 of 1");
    const match = page.locator(".ProseMirror .search-match");
    await expect.poll(() => match.count()).toBe(1);
    // The match is scrolled into the workspace's view.
    const inView = async () => {
      const [box, area] = await Promise.all([
        match.boundingBox(),
        page.locator(".quorvane-workspace").boundingBox(),
      ]);
      return box!.y > area!.y && box!.y + box!.height < area!.y + area!.height;
    };
    await expect.poll(inView).toBe(true);
  });

  it("keeps the first block in view in its place while the blocks around it are drawn anew", async () => {
    const { page } = session;
    await openDocument(page, {}, LARGE);
    // Without the browser's own scroll anchoring, as in the desktop program's web view.
    // The first block that starts in view is a far run; once its blocks are drawn, the
    // first of them stands where the run stood.
    const first = await page.evaluate(() => {
      const workspace = document.querySelector<HTMLElement>(".quorvane-workspace")!;
      workspace.style.overflowAnchor = "none";
      workspace.scrollTop = workspace.scrollHeight / 2;
      // Below the message lines that stay at the top: one may come or go meanwhile (a
      // message's margins take room outside the box of the lines).
      const messages = workspace.querySelector(":scope > .workspace-messages");
      const top = workspace.getBoundingClientRect().top + (messages ? (messages.nextElementSibling as HTMLElement).offsetTop - (messages as HTMLElement).offsetTop : 0);
      const block = [...document.querySelectorAll<HTMLElement>(".ProseMirror > *")].find(
        (element) => element.getBoundingClientRect().top >= top,
      )!;
      return {
        // Up to its first mark-up inside the line.
        text: (block.dataset["start"] ?? "").replace(/^[#|>\s-]+/, "").split(/[*_`[|]/)[0]!,
        top: block.getBoundingClientRect().top - top,
        far: block.classList.contains("far-run"),
      };
    });
    expect(first.far).toBe(true);
    await expect.poll(() => allFull(page)).toBe(true);
    const now = await page.evaluate((text) => {
      const workspace = document.querySelector(".quorvane-workspace")!;
      const messages = workspace.querySelector(":scope > .workspace-messages");
      const top = workspace.getBoundingClientRect().top + (messages ? (messages.nextElementSibling as HTMLElement).offsetTop - (messages as HTMLElement).offsetTop : 0);
      const block = [...document.querySelectorAll(".ProseMirror > *")].find((element) =>
        (element.textContent ?? "").startsWith(text),
      )!;
      return block.getBoundingClientRect().top - top;
    }, first.text);
    expect(Math.abs(now - first.top)).toBeLessThan(2);

    // A block above the view that grows later (a code block or a font drawn late) moves
    // what is in view no more, once the frame after the change is drawn. The editor
    // draws its blocks anew when they change, so the growth comes from a style sheet.
    const moved = await page.evaluate(async () => {
      const workspace = document.querySelector(".quorvane-workspace")!;
      const messages = workspace.querySelector(":scope > .workspace-messages");
      const top = workspace.getBoundingClientRect().top + (messages ? (messages.nextElementSibling as HTMLElement).offsetTop - (messages as HTMLElement).offsetTop : 0);
      const blocks = [...document.querySelectorAll<HTMLElement>(".ProseMirror > *")];
      const index = blocks.findIndex((element) => element.getBoundingClientRect().top >= top);
      const above = blocks.slice(0, index).findLastIndex((element) => {
        const box = element.getBoundingClientRect();
        return box.height > 0 && box.bottom <= top;
      });
      const where = () => blocks[index]!.getBoundingClientRect().top;
      const start = where();
      const sheet = document.createElement("style");
      const height = blocks[above]!.getBoundingClientRect().height + 150;
      sheet.textContent = `.ProseMirror > :nth-child(${above + 1}) { min-height: ${height}px; }`;
      document.head.append(sheet);
      for (let frame = 0; frame < 2; frame++) await new Promise(requestAnimationFrame);
      return where() - start;
    });
    expect(Math.abs(moved)).toBeLessThan(2);
  });
});

describe("an outline jump", () => {
  // Headings all through, a table in each section so that blocks drawn anew change height.
  const sections = (count: number, paragraphs: number) =>
    Array.from({ length: count }, (_, n) => [
      `## Section ${n}`,
      ...Array.from({ length: paragraphs }, (_, i) => `Paragraph ${n}.${i} with *some* words that make the section long.`),
      `| Table ${n} | b |\n| - | - |\n| one | two |\n| three | four |`,
    ]).flat();
  const cases = [
    { name: "a short note", markdown: ["# Top", ...sections(8, 6)].join("\n\n"), count: 8 },
    { name: "a large file", markdown: ["# Top", ...sections(120, 12)].join("\n\n"), count: 120 },
  ];

  // The heading's distance below the top of the view (under the message lines, which stay
  // at the top of the workspace), and whether the caret is in view.
  const landing = (page: Page, text: string) =>
    page.evaluate((text) => {
      const workspace = document.querySelector(".quorvane-workspace")!;
      const box = workspace.getBoundingClientRect();
      const messages = workspace.querySelector(":scope > .workspace-messages");
      const area = { top: messages?.getBoundingClientRect().bottom ?? box.top, bottom: box.bottom };
      const heading = [...document.querySelectorAll(".ProseMirror > h2")].find(
        (element) => element.textContent === text,
      );
      const node = getSelection()?.focusNode;
      const caret = (node instanceof Element ? node : node?.parentElement)?.getBoundingClientRect();
      return {
        offset: heading === undefined ? null : Math.round(heading.getBoundingClientRect().top - area.top) || 0,
        caretInView: caret !== undefined && caret.top > area.top - 1 && caret.bottom < area.bottom + 1,
      };
    }, text);

  for (const { name, markdown, count } of cases) {
    it(`puts the heading at the top of the view, down and up, in ${name}`, async () => {
      const { page } = session;
      await openDocument(page, {}, markdown);
      await page.evaluate(() => {
        document.querySelector<HTMLElement>(".quorvane-workspace")!.style.overflowAnchor = "none";
      });
      await editor(page).click();
      await page.keyboard.press("Control+End");
      const entries = page.getByRole("complementary", { name: "Table of Content" }).locator(".outline-heading");
      // From the end up to the first section, down to the middle, up to the second.
      for (const index of [1, Math.ceil(count / 2), 2]) {
        const text = `Section ${index - 1}`;
        await entries.nth(index).click();
        await expect.poll(() => landing(page, text)).toEqual({ offset: 0, caretInView: true });
      }
    });
  }
});

describe("keys while a menu is open, and the outline in the tab order", () => {
  const activeText = (page: Page) =>
    page.evaluate(() => (document.activeElement?.textContent ?? "").trim());

  it("an open menu takes the arrows, Tab, Home, End, letters and Enter; none reaches the text", async () => {
    const { page } = session;
    await openDocument(page);
    const text = await editorText(page);
    await editor(page).click();
    // Open while the focus stays in the text, as after a press that keeps it there.
    await page.evaluate(() => {
      document.querySelector<HTMLDetailsElement>(".edit-menu")!.open = true;
    });
    const entries = await page
      .locator(".edit-menu-items > button:not(:disabled), .edit-menu-items > details > summary")
      .allTextContents();
    await page.keyboard.press("ArrowDown");
    expect(await activeText(page)).toBe(entries[0]!.trim());
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    expect(await activeText(page)).toBe(entries[2]!.trim());
    await page.keyboard.press("Shift+Tab");
    expect(await activeText(page)).toBe(entries[1]!.trim());
    await page.keyboard.press("End");
    expect(await activeText(page)).toBe(entries.at(-1)!.trim());
    await page.keyboard.press("Home");
    expect(await activeText(page)).toBe(entries[0]!.trim());
    await page.keyboard.press("l");
    expect(await activeText(page)).toMatch(/^L/);
    for (const key of ["x", "Backspace", "Delete", "PageDown"]) await page.keyboard.press(key);
    expect(await editorText(page)).toBe(text);
    expect(await page.locator(".edit-menu").getAttribute("open")).toBe("");
    // Right opens the submenu at its entry and goes in; Left comes back out.
    await page.keyboard.press("ArrowRight");
    const submenu = page.locator(".edit-menu .window-submenu");
    await expect.poll(() => submenu.getAttribute("open")).toBe("");
    await expect.poll(() => page.evaluate(() => !!document.activeElement?.closest(".window-submenu .submenu-items"))).toBe(true);
    await page.keyboard.press("ArrowLeft");
    expect(await submenu.getAttribute("open")).toBeNull();
    expect(await activeText(page)).toMatch(/^Line endings/);
    // Escape closes the menus; the focus goes back to the menu's summary, not behind it.
    await page.keyboard.press("Escape");
    expect(await page.locator("details[open]").count()).toBe(0);
    expect(await activeText(page)).toBe("Edit");
    expect(await editorText(page)).toBe(text);
  });

  it("a submenu opens when the mouse rests on its entry and closes on another; a click then keeps it open", async () => {
    const { page } = session;
    await openDocument(page);
    await page.locator(".file-menu > summary").click();
    const recent = page.locator(".file-menu details.window-submenu").filter({ hasText: "Recent Files" });
    await recent.locator("> summary").hover();
    await expect.poll(() => recent.getAttribute("open")).toBe("");
    await recent.locator("> summary").click();
    expect(await recent.getAttribute("open")).toBe("");
    await page.locator(".file-menu-items > button").filter({ hasText: "Save as" }).hover();
    await expect.poll(() => recent.getAttribute("open")).toBeNull();
    expect(await page.locator(".file-menu").getAttribute("open")).toBe("");
    // The keys still work on it.
    await recent.locator("> summary").focus();
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => recent.getAttribute("open")).toBe("");
  });

  it("the headings are one stop in the tab order, with arrows inside and a visible focus ring", async () => {
    const { page } = session;
    await openDocument(page, {}, ["# One", "## Two", "### Three", "Text"].join("\n\n"));
    await editor(page).click();
    const stops: string[] = [];
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press("Shift+Tab");
      stops.push(await page.evaluate(() => document.activeElement?.className ?? ""));
    }
    expect(stops.filter((name) => name.includes("outline-heading"))).toHaveLength(1);
    // Back into the list and down it by arrows.
    const entry = page.locator(".outline-heading").first();
    await entry.focus();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    expect(await activeText(page)).toBe("Three");
    await page.keyboard.press("Home");
    expect(await activeText(page)).toBe("One");
    await page.keyboard.press("End");
    const ring = await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement!);
      return { text: document.activeElement!.textContent, style: style.outlineStyle, width: style.outlineWidth };
    });
    expect(ring).toEqual({ text: "Three", style: "solid", width: "2px" });
  });
});

describe("a 5 MiB document", () => {
  const section = (n: number) =>
    [
      `## Section ${n}`,
      `Paragraph ${n} holds ${n % 40 === 0 ? "a needle" : "hay"} among *some* words, [a link][far] and **more** words to make it long enough to fill the lines of a wide window.`,
      `- first item of ${n}\n- second item of ${n}`,
      "```\nconst value = " + n + ";\n```",
      `| Col ${n} | b |\n| - | - |\n| one | two |`,
      `> A quote in section ${n}, with words that take room on the line.`,
    ].join("\n\n");
  const parts: string[] = [];
  for (let n = 0, length = 0; length < 5 * 1024 * 1024; n++) {
    parts.push(section(n));
    length += parts.at(-1)!.length + 2;
  }
  const SECTIONS = parts.length;
  // A needle in every 40th section: a replace of all loads only the runs that hold one.
  const NEEDLES = Math.ceil(SECTIONS / 40);
  // Every section refers to the definition at the end.
  const BIG = `${parts.join("\n\n")}\n\n[far]: https://example.com/far\n\nThe last block.`;

  it("finds every match, replaces all, goes to the last line and heading, cuts all and undoes, prints and saves it whole", async () => {
    const { page } = session;
    const host = await openDocument(page, {}, BIG);
    // The editable element's size is set by the view, not by the file.
    expect(await page.locator(".ProseMirror *").count()).toBeLessThan(5000);

    // Unedited, a save writes the text as read.
    await editor(page).click();
    await page.keyboard.press("Control+s");
    const [save] = await host.waitForCalls("save_document");
    expect((save!.args as { document: Document }).document.markdown).toBe(`${BIG}\n`);

    // Select all and cut, then undo, while the far runs stand: the whole text comes back.
    await editor(page).click();
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Control+x");
    await expect.poll(() => editorText(page)).not.toContain("Section 0");
    await page.keyboard.press("Control+z");
    await expect.poll(() => editorText(page)).toContain("Section 0");
    await page.keyboard.press("Control+End");
    await expect.poll(() => page.evaluate(() => getSelection()?.focusNode?.textContent)).toBe("The last block.");

    await page.keyboard.press("Control+h");
    const pane = page.getByRole("search", { name: "Find and replace" });
    // Until the page has read the far runs in the background, the count reads them first.
    const status = pane.getByRole("status");
    // Every reference is a link: its brackets are nowhere in the text.
    await pane.getByRole("textbox", { name: "Find text" }).fill("][far]", { timeout: 240_000 });
    await expect.poll(() => status.textContent(), { timeout: 60_000 }).toBe("No results");
    await pane.getByRole("textbox", { name: "Find text" }).fill("needle");
    await expect.poll(() => status.textContent(), { timeout: 60_000 }).toBe(`${NEEDLES} matches`);
    await pane.getByRole("textbox", { name: "Replace with" }).fill("pin");
    await pane.getByRole("button", { name: "Replace All" }).click({ timeout: 120_000 });
    await expect.poll(() => status.textContent(), { timeout: 60_000 }).toBe(`Replaced ${NEEDLES} matches`);
    await editor(page).click();
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Escape");

    // Go to line: past the end it names the last line, which it then goes to.
    await page.keyboard.press("Control+g");
    const dialog = page.getByRole("dialog", { name: "Go to line" });
    const field = dialog.getByRole("spinbutton", { name: "Line number" });
    await field.fill("99999999");
    await field.press("Enter");
    const message = (await dialog.getByText(/^Enter a line number from 1 to/).textContent())!;
    const lastLine = message.match(/to ([\d,]+)/)![1]!;
    await field.fill(lastLine.replaceAll(",", ""));
    await field.press("Enter", { timeout: 120_000 });
    await expect.poll(async () => (await statusLine(page))?.replaceAll(",", "")).toBe(`Ln ${lastLine.replaceAll(",", "")} Col 1`.replace(" Col", ", Col").replaceAll(",", ""));
    await expect.poll(() => page.evaluate(() => getSelection()?.focusNode?.textContent)).toBe("The last block.");

    // The long outline draws the entries near its view: scrolled to its end, the last.
    const outline = page.getByRole("complementary", { name: "Table of Content" });
    await outline.locator("nav").evaluate((nav) => void (nav.scrollTop = nav.scrollHeight));
    const last = outline.locator(".outline-heading").last();
    await expect.poll(() => last.textContent(), { timeout: 120_000 }).toBe(`Section ${SECTIONS - 1}`);
    await last.click();
    const heading = editor(page).getByRole("heading", { name: `Section ${SECTIONS - 1}`, exact: true });
    await expect.poll(() => inView(page, heading)).toBe(true);

    // The print's own document holds the whole text.
    await page.evaluate(() => {
      window.print = () => {};
    });
    await page.keyboard.press("Control+p");
    const printed = page.locator("#quorvane-print");
    await expect.poll(() => printed.evaluate((article) => article.lastElementChild?.textContent), { timeout: 60_000 }).toBe(
      "The last block.",
    );
    expect(await printed.locator("h2").count()).toBe(SECTIONS);

    // Workers read the far runs: their script was fetched, and none failed (the page
    // reports that as a console error, which fails the test).
    const scripts = await page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
    expect(scripts.some((name) => name.includes("runReader.worker"))).toBe(true);
  }, 600_000);
});
