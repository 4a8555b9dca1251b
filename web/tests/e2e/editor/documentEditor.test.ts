import { chromium, type Browser, type Page } from "playwright-core";
import {
  afterAll,
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
} from "vitest";
import { installFakeHost } from "../fakeHost";
import { watchProblems, type ProblemWatch } from "../problems";
import { servePage } from "../servePage";
import { buildEditorHarness, removeEditorHarness } from "./buildHarness";
import type { HarnessInput } from "./harness/harnessState";

let browser: Browser;
let server: Awaited<ReturnType<typeof servePage>>;
let page: Page;
let watch: ProblemWatch;

beforeAll(async () => {
  server = await servePage(await buildEditorHarness());
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
    ],
  });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  removeEditorHarness();
});

beforeEach(async () => {
  page = await browser.newPage({ viewport: { width: 1100, height: 800 } });
  watch = await watchProblems(page);
});

afterEach(async () => {
  try {
    // A revoked "blob:" address that prepareSave tries first is reported by the browser.
    const expected = (problem: string) =>
      problem.includes("net::ERR_FILE_NOT_FOUND");
    watch.problems.splice(
      0,
      watch.problems.length,
      ...watch.problems.filter((p) => !expected(p)),
    );
    watch.expectNone();
  } finally {
    await page.close();
  }
});

async function open(input: HarnessInput): Promise<void> {
  await page.addInitScript((value) => {
    window.__EDITOR_HARNESS__ = value;
  }, input);
  await page.goto(server.url);
  await page.waitForFunction(
    (count) => (window.__editorRecord?.ready.length ?? 0) >= count,
    input.documents.length,
  );
}

const surface = () =>
  page.getByRole("textbox", { name: "Markdown document" }).first();
const markdown = (index = 0) =>
  page.evaluate((i) => window.__editorMarkdown!(i), index);
const alertLine = () =>
  page.locator(".quorvane-workspace [role=alert]").first();

/** Puts the cursor right after the first occurrence of `text`. */
async function cursorAfter(text: string): Promise<void> {
  // Resolves once the editor has read the new selection: on the browser's
  // "selectionchange", which the editor handles before this later listener.
  await surface().evaluate((root, needle) => new Promise<void>((resolve, reject) => {
    document.addEventListener("selectionchange", () => resolve(), { once: true });
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.textContent?.indexOf(needle) ?? -1;
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at + needle.length);
      range.collapse(true);
      getSelection()?.removeAllRanges();
      getSelection()?.addRange(range);
      return;
    }
    reject(new Error(`no text ${needle}`));
  }), text);
}

describe("the editor in Chromium", () => {
  it("opens a file in another Markdown style unmodified and focused", async () => {
    const file = "Title\n=====\n\n- one\n- two\n\n|a|b|\n|-|-|\n|1|2|\n";
    await open({ documents: [{ markdown: file, path: "/notes/plan.md" }] });
    const [ready] = await page.evaluate(() => window.__editorRecord!.ready);
    expect(ready!.markdown).toBe(ready!.savedMarkdown);
    // Not rewritten into the serialiser's style either.
    expect(ready!.markdown).toBe(file);
    expect(await page.title()).toBe("plan.md — Quorvane");
    expect(
      await surface().evaluate((el) => el.contains(document.activeElement)),
    ).toBe(true);
    await expect.poll(() => page.locator(".quorvane-loading").count()).toBe(0);
  });

  it("shows the modified mark after the debounce, and undoing clears it", async () => {
    await open({ documents: [{ markdown: "hello\n", path: "/n/a.md" }] });
    await cursorAfter("hello");
    // Every title the page shows, with the number of debounced changes it had by then.
    await page.evaluate(() => {
      const seen: { title: string; changes: number }[] = [];
      (window as unknown as { __titles: typeof seen }).__titles = seen;
      new MutationObserver(() =>
        seen.push({ title: document.title, changes: window.__editorRecord!.changes.length }),
      ).observe(document.head, { childList: true, subtree: true, characterData: true });
    });
    await page.keyboard.type(" there");
    await expect.poll(() => page.title()).toBe("● a.md — Quorvane");
    // The mark came with the debounced change, not with the keystrokes.
    const titles = await page.evaluate(
      () => (window as unknown as { __titles: { title: string; changes: number }[] }).__titles,
    );
    const marked = titles.filter((t) => t.title.startsWith("●"));
    expect(marked.length).toBeGreaterThan(0);
    expect(marked.every((t) => t.changes > 0)).toBe(true);
    // A slow run may have sent a change mid-word first; the last one carries all of it.
    await expect
      .poll(() => page.evaluate(() => window.__editorRecord!.changes.at(-1)?.markdown))
      .toBe("hello there\n");
    const changes = await page.evaluate(() => window.__editorRecord!.changes);
    expect(changes.at(-1)).toMatchObject({
      markdown: "hello there\n",
      name: "hello there",
    });
    await page.keyboard.press("Control+z");
    await expect.poll(() => markdown()).toBe("hello\n");
    await expect.poll(() => page.title()).toBe("a.md — Quorvane");
  });

  it("keeps a code block's line numbers level with its lines after a zoom", async () => {
    await open({ documents: [{ markdown: "Text\n\n```js\na\nb\nc\nd\n```\n" }] });
    await page.waitForSelector(".cm-line");
    // The top of each drawn line beside the top of the number drawn for it.
    const offsets = () =>
      page.evaluate(() => {
        const tops = (selector: string) =>
          [...document.querySelectorAll(selector)]
            .filter((element) => element.textContent !== "")
            .map((element) => Math.round(element.getBoundingClientRect().top));
        const lines = tops(".cm-line");
        const numbers = tops(".cm-lineNumbers .cm-gutterElement").slice(-lines.length);
        return lines.map((top, i) => Math.abs(top - numbers[i]!));
      });
    await expect.poll(offsets).toEqual([0, 0, 0, 0]);
    const lineTwo = () =>
      page.evaluate(() => document.querySelectorAll(".cm-line")[1]!.getBoundingClientRect().top);
    const before = await lineTwo();
    await page.evaluate(() => window.__editorAppearance!({ zoom: 60 }));
    await expect.poll(lineTwo).toBeLessThan(before - 5);
    await expect.poll(offsets).toEqual([0, 0, 0, 0]);
  });

  it("runs its own keys in the surface, and none while a dialog is open", async () => {
    await open({ documents: [{ markdown: "alpha beta\n" }] });
    await cursorAfter("alpha");
    await page.keyboard.press("Control+2");
    expect(await markdown()).toBe("## alpha beta\n");
    await page.keyboard.press("Control+Shift+C");
    expect(await markdown()).toBe("```\nalpha beta\n```\n");
    await page.keyboard.press("Control+Shift+C");
    expect(await markdown()).toBe("alpha beta\n");
    await page.keyboard.press("Control+k");
    await expect
      .poll(() => page.locator("dialog[open] h2").textContent())
      .toBe("Insert link");
    await page.keyboard.press("F5");
    await page.keyboard.press("Control+1");
    expect(await markdown()).toBe("alpha beta\n");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator("dialog[open]").count()).toBe(0);
    expect(
      await surface().evaluate((el) => el.contains(document.activeElement)),
    ).toBe(true);
  });

  it("toggles strikethrough with Ctrl+Shift+X on the selection", async () => {
    await open({ documents: [{ markdown: "gone\n" }] });
    await surface().click();
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Control+Shift+X");
    expect(await markdown()).toBe("~~gone~~\n");
  });

  it("lets only the active editor act on keys", async () => {
    await open({
      documents: [{ markdown: "first\n" }, { markdown: "second\n" }],
    });
    await page.evaluate(() => window.__editorActivate!(1));
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.textContent))
      .toBe("second");
    await page.keyboard.press("Control+3");
    expect(await markdown(1)).toBe("### second\n");
    expect(await markdown(0)).toBe("first\n");
  });

  it("keeps the focus in the surface when a toolbar button is pressed", async () => {
    await open({ documents: [{ markdown: "word\n" }] });
    await surface().click();
    await page.keyboard.press("Control+a");
    await page.getByRole("button", { name: "Bold" }).click();
    expect(await markdown()).toBe("**word**\n");
    expect(
      await surface().evaluate((el) => el.contains(document.activeElement)),
    ).toBe(true);
    await expect
      .poll(() =>
        page.getByRole("button", { name: "Bold" }).getAttribute("aria-pressed"),
      )
      .toBe("true");
  });

  it("inserts a picked table with the cursor in its first header cell", async () => {
    await open({ documents: [{ markdown: "before\n" }] });
    await cursorAfter("before");
    await page.locator('summary[aria-label="Table"]').click();
    await page.getByRole("button", { name: "2 columns, 1 rows" }).click();
    await page.keyboard.type("H");
    expect(await markdown()).toBe(
      "before\n\n| H  |    |\n| :- | :- |\n|    |    |\n",
    );
    await expect.poll(() => page.locator("details[open]").count()).toBe(0);
  });

  it("edits a link under the cursor through the dialog", async () => {
    await open({
      documents: [{ markdown: "see [docs](https://a.example) now\n" }],
    });
    await cursorAfter("do");
    await page.keyboard.press("Control+k");
    const dialog = page.locator("dialog[open]");
    await expect
      .poll(() => dialog.locator("h2").textContent())
      .toBe("Edit link");
    expect(await dialog.getByLabel("Text").inputValue()).toBe("docs");
    expect(await dialog.getByLabel("Address").inputValue()).toBe(
      "https://a.example",
    );
    expect(
      await dialog
        .getByLabel("Address")
        .evaluate((el) => el === document.activeElement),
    ).toBe(true);
    await dialog.getByLabel("Address").fill("data:text/html,x");
    await dialog.getByRole("button", { name: "Apply" }).click();
    expect(await dialog.getByRole("alert").textContent()).toBe(
      "Enter a valid web address, email link, relative path or #section.",
    );
    await dialog.getByLabel("Address").fill("example.org/guide");
    await dialog.getByLabel("Text").fill("guide");
    await dialog.getByRole("button", { name: "Apply" }).click();
    expect(await markdown()).toBe(
      "see [guide](https://example.org/guide) now\n",
    );
    await page.keyboard.type("!");
    expect(await markdown()).toBe(
      "see [guide](https://example.org/guide)! now\n",
    );
  });
});

describe("feedback the user can see", () => {
  it("draws the selected match apart from the others while the find field has the focus", async () => {
    await open({ documents: [{ markdown: "cat one cat\n\n```\ncat\n```\n" }] });
    await page.keyboard.press("Control+f");
    const find = page.getByRole("textbox", { name: "Find text" });
    await find.fill("cat");
    await find.press("Enter");
    const status = page.locator(".search-panel [role=status]");
    await expect.poll(() => status.textContent()).toBe("Match 1 of 3");
    const looks = () =>
      page.evaluate(() =>
        [...document.querySelectorAll(".search-match")].map((match) => ({
          current: match.classList.contains("search-current"),
          inCode: match.closest(".cm-editor") !== null,
          background: getComputedStyle(match).backgroundColor,
        })),
      );
    const drawn = await looks();
    expect(drawn.map((match) => match.current)).toEqual([true, false, false]);
    expect(drawn[0]!.background).not.toBe(drawn[1]!.background);
    await find.press("Enter");
    await find.press("Enter");
    await expect.poll(() => status.textContent()).toBe("Match 3 of 3");
    // Inside a code block too, which draws its own highlights.
    await expect
      .poll(async () => (await looks()).map(({ current, inCode }) => [current, inCode]))
      .toEqual([
        [false, false],
        [false, false],
        [true, true],
      ]);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(
      "Find text",
    );
  });

  it("keeps the alert line in view when the user has scrolled down", async () => {
    const note = `${"filler\n\n".repeat(80)}[far file](other.md)\n`;
    await open({ documents: [{ markdown: note }] });
    await page.getByText("far file", { exact: true }).click();
    await expect
      .poll(() => alertLine().textContent())
      .toBe("Relative document links are not supported yet.");
    const boxes = await page.evaluate(() => {
      const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
      const workspace = box(".quorvane-workspace");
      const alert = box(".quorvane-workspace [role=alert]");
      return {
        scrolled: document.querySelector(".quorvane-workspace")!.scrollTop,
        top: alert.top - workspace.top,
        bottom: workspace.bottom - alert.bottom,
      };
    });
    expect(boxes.scrolled).toBeGreaterThan(500);
    expect(boxes.top).toBeGreaterThanOrEqual(0);
    expect(boxes.top).toBeLessThan(5);
    expect(boxes.bottom).toBeGreaterThan(0);
  });
});

describe("link clicks", () => {
  const NOTE =
    "# Top\n\n[web](https://example.com/x) [mail](mailto:a@example.com) " +
    "[tel](tel:+15550100) [file](notes.md) [bad](#%E0%A4%A) [end](#far-away)\n\n" +
    `${"filler\n\n".repeat(60)}## Far away\n\n${"more\n\n".repeat(60)}`;

  it("in a plain browser: opens web, mail and telephone addresses with no opener", async () => {
    await page.addInitScript(() => {
      const opened: unknown[] = [];
      Object.assign(window, { __opened: opened });
      window.open = (...args: unknown[]) => {
        opened.push(args);
        return null;
      };
    });
    await open({ documents: [{ markdown: NOTE }] });
    for (const name of ["web", "mail", "tel"])
      await page.getByText(name, { exact: true }).click();
    expect(
      await page.evaluate(
        () => (window as unknown as { __opened: unknown[] }).__opened,
      ),
    ).toEqual([
      ["https://example.com/x", "_blank", "noopener,noreferrer"],
      ["mailto:a@example.com", "_blank", "noopener,noreferrer"],
      ["tel:+15550100", "_blank", "noopener,noreferrer"],
    ]);
    expect(await page.locator(".quorvane-workspace [role=alert]").count()).toBe(
      0,
    );
  });

  it("scrolls to a section, and alerts for relative and malformed ones", async () => {
    await open({ documents: [{ markdown: NOTE }] });
    const heading = page.getByRole("heading", { name: "Far away" });
    const top = async () => (await heading.boundingBox())?.y ?? -1;
    expect(await top()).toBeGreaterThan(800);
    await page.getByText("end", { exact: true }).click();
    await expect.poll(top).toBeLessThan(200);
    await page.getByText("file", { exact: true }).click();
    await expect
      .poll(() => alertLine().textContent())
      .toBe("Relative document links are not supported yet.");
    await page.getByText("bad", { exact: true }).click();
    await expect
      .poll(() => alertLine().textContent())
      .toBe("This section link is invalid.");
    expect(await markdown()).toContain("[file](notes.md)");
  });

  it("in the program: hands addresses to the opener and reports its failure", async () => {
    const host = await installFakeHost(page, {
      answers: {
        "plugin:opener|open_url": [{ ok: null }, { fail: "no handler" }],
      },
    });
    await open({ documents: [{ markdown: NOTE }] });
    await page.getByText("web", { exact: true }).click();
    await page.getByText("mail", { exact: true }).click();
    const calls = await host.waitForCalls("plugin:opener|open_url", 2);
    expect(calls.map((call) => call.args)).toEqual([
      { url: "https://example.com/x" },
      { url: "mailto:a@example.com" },
    ]);
    await expect
      .poll(() => alertLine().textContent())
      .toBe("The link could not be opened in your default application.");
  });
});

describe("preparing a save", () => {
  // A 2 × 1 red PNG, handed to the page under a temporary "blob:" address.
  const PNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAD0lEQVR4nGP4z8DAwMAAAA0BAQCcWnj9AAAAAElFTkSuQmCC";

  async function openWithBlobImage(revoke: "no" | "revoked" | "never shown") {
    await page.addInitScript(
      ([data, mode]) => {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const url = URL.createObjectURL(
          new Blob([bytes], { type: "image/png" }),
        );
        if (mode === "never shown") URL.revokeObjectURL(url);
        Object.assign(window, { __blobUrl: url });
        window.__EDITOR_HARNESS__ = {
          documents: [{ markdown: `pic ![red](${url}) end\n` }],
        };
      },
      [PNG, revoke] as const,
    );
    await page.goto(server.url);
    await page.waitForFunction(
      () => (window.__editorRecord?.ready.length ?? 0) >= 1,
    );
    if (revoke === "never shown") return;
    await page.waitForFunction(() =>
      [...document.querySelectorAll("img")].some(
        (img) => img.complete && img.naturalWidth > 0,
      ),
    );
    if (revoke === "revoked")
      await page.evaluate(() =>
        URL.revokeObjectURL(String(Reflect.get(window, "__blobUrl"))),
      );
  }

  const prepare = () =>
    page.evaluate(() =>
      window.__editorPrepareSave!(0).then(
        () => "ok",
        (error: Error) => error.message,
      ),
    );

  it("embeds a temporary image's data", async () => {
    await openWithBlobImage("no");
    expect(await prepare()).toBe("ok");
    expect(await markdown()).toBe(
      `pic ![red](data:image/png;base64,${PNG}) end\n`,
    );
  });

  it("redraws an image whose address is gone but which is still shown", async () => {
    await openWithBlobImage("revoked");
    expect(await prepare()).toBe("ok");
    expect(await markdown()).toMatch(
      /^pic !\[red\]\(data:image\/png;base64,[A-Za-z0-9+/=]+\) end\n$/,
    );
  });

  it("refuses the save and changes nothing when the image cannot be kept", async () => {
    await openWithBlobImage("never shown");
    const before = await markdown();
    expect(await prepare()).toBe(
      "An existing image could not be preserved. Remove that image before saving, or keep this note open to recover it. Your existing file has not been changed.",
    );
    expect(await markdown()).toBe(before);
  });
});

describe("touch", () => {
  it("places the cursor on a tap and scrolls the workspace on a drag", async () => {
    await page.close();
    page = await browser.newPage({
      viewport: { width: 1100, height: 800 },
      hasTouch: true,
    });
    watch = await watchProblems(page);
    await open({
      documents: [{ markdown: `first line\n\n${"filler\n\n".repeat(80)}` }],
    });
    const word = page.getByText("first line");
    const box = (await word.boundingBox())!;
    await page.touchscreen.tap(box.x + 2, box.y + box.height / 2);
    await page.keyboard.type("X");
    expect(await markdown()).toMatch(/^X?fX?irst line/);
    expect(
      await surface().evaluate((el) => el.contains(document.activeElement)),
    ).toBe(true);

    const workspace = page.locator(".quorvane-workspace");
    const cdp = await page.context().newCDPSession(page);
    const touch = (type: "touchStart" | "touchMove" | "touchEnd", y: number) =>
      cdp.send("Input.dispatchTouchEvent", {
        type,
        touchPoints: type === "touchEnd" ? [] : [{ x: 400, y }],
      });
    await touch("touchStart", 600);
    for (const y of [560, 500, 400, 300]) await touch("touchMove", y);
    await touch("touchEnd", 300);
    await expect.poll(() => workspace.evaluate((el) => el.scrollTop)).toBe(300);
  });
});
