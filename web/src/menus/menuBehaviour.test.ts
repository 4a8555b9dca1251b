import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installMenuBehaviour, placeSubmenu } from "./menuBehaviour";

const view = { width: 1000, height: 600 };
const size = { w: 200, h: 150 };

describe("placeSubmenu", () => {
  it.each([
    ["a window submenu opens to the right when it fits", { left: 100, right: 360, top: 50, bottom: 80 }, false, { left: 360, top: 50 }],
    ["and to the left when it would touch the edge", { left: 600, right: 796, top: 50, bottom: 80 }, false, { left: 400, top: 50 }],
    ["never past the left margin", { left: 150, right: 800, top: 50, bottom: 80 }, false, { left: 4, top: 50 }],
    ["moved up to stay inside the window", { left: 100, right: 360, top: 500, bottom: 530 }, false, { left: 360, top: 446 }],
    ["a style menu drops below its entry", { left: 100, right: 200, top: 50, bottom: 80 }, true, { left: 100, top: 80 }],
    ["a style menu is pulled in from the right edge", { left: 900, right: 980, top: 50, bottom: 80 }, true, { left: 796, top: 80 }],
    ["a tall panel keeps the top margin", { left: 100, right: 360, top: 10, bottom: 40 }, false, { left: 360, top: 4 }, { w: 200, h: 900 }],
  ])("%s", (_, box, style, expected, panel = size) => {
    expect(placeSubmenu(box, panel, view, style)).toEqual(expected);
  });
});

describe("installMenuBehaviour", () => {
  let remove: () => void;

  beforeEach(() => {
    document.body.innerHTML = `
      <details id="file" open><summary>File</summary><div>
        <button id="plain">Save</button>
        <button id="keep" data-keep-menu>Zoom</button>
        <details id="recent" class="window-submenu" open><summary>Recent</summary><div id="panel"></div></details>
      </div></details>
      <details id="view" open><summary>View</summary><div></div></details>
      <button id="outside">x</button>`;
  });

  afterEach(() => {
    remove?.();
    document.body.innerHTML = "";
  });

  const open = () =>
    [...document.querySelectorAll("details[open]")].map((d) => d.id);

  it("a press closes the menus that do not hold the pressed element", () => {
    remove = installMenuBehaviour(window);
    document.getElementById("panel")!.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    expect(open()).toEqual(["file", "recent"]);
  });

  it("a button in a menu closes every menu unless it keeps the menu", () => {
    remove = installMenuBehaviour(window);
    document.getElementById("keep")!.click();
    expect(open()).toEqual(["file", "recent", "view"]);
    document.getElementById("plain")!.click();
    expect(open()).toEqual([]);
  });

  it.each([
    ["Escape", () => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))],
    ["the window losing focus", () => window.dispatchEvent(new Event("blur"))],
  ])("%s closes every menu", (_, act) => {
    remove = installMenuBehaviour(window);
    act();
    expect(open()).toEqual([]);
  });

  describe("the focus after a menu", () => {
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
    let text: HTMLTextAreaElement;
    let view: HTMLDetailsElement;

    beforeEach(async () => {
      for (const menu of document.querySelectorAll("details")) menu.open = false;
      await settle();
      text = document.body.appendChild(document.createElement("textarea"));
      view = document.getElementById("view") as HTMLDetailsElement;
      view.querySelector("div")!.innerHTML = `<button id="choose">Wrap</button>`;
      text.focus();
    });

    // As a pointer opens it: the press on the summary comes first, then its focus.
    const openView = () => {
      const summary = view.querySelector("summary")!;
      summary.dispatchEvent(new Event("pointerdown", { bubbles: true }));
      summary.tabIndex = 0;
      summary.focus();
      view.open = true;
    };

    it("goes back to the text once an entry closed the menus, or the summary did", async () => {
      remove = installMenuBehaviour(window);
      openView();
      await settle();
      const choose = document.getElementById("choose")!;
      choose.focus();
      choose.click();
      await settle();
      expect(document.activeElement).toBe(text);

      openView();
      await settle();
      view.open = false;
      await settle();
      expect(document.activeElement).toBe(text);
    });

    it("stays where a chosen entry sent it", async () => {
      remove = installMenuBehaviour(window);
      const field = document.body.appendChild(document.createElement("input"));
      document.getElementById("choose")!.addEventListener("click", () => field.focus());
      openView();
      await settle();
      document.getElementById("choose")!.click();
      await settle();
      expect(document.activeElement).toBe(field);
    });

    it("goes back to the text when a native menu in its place has ended", async () => {
      let end = () => {};
      remove = installMenuBehaviour(window, () => new Promise<void>((resolve) => (end = resolve)));
      const summary = view.querySelector("summary")!;
      summary.getBoundingClientRect = () => ({ left: 30, bottom: 590, top: 560, right: 90 }) as DOMRect;
      Object.defineProperty(view.querySelector("div")!, "scrollHeight", { value: 120 });
      const height = window.innerHeight;
      Object.defineProperty(window, "innerHeight", { value: 600, configurable: true });
      summary.dispatchEvent(new Event("pointerdown", { bubbles: true }));
      summary.tabIndex = 0;
      summary.focus();
      summary.click();
      Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
      expect(view.open).toBe(false);
      expect(document.activeElement).toBe(summary);
      end();
      await settle();
      expect(document.activeElement).toBe(text);
    });
  });

  it("a click outside any menu leaves the menus to the press rule", () => {
    remove = installMenuBehaviour(window);
    document.getElementById("outside")!.click();
    expect(open()).toEqual(["file", "recent", "view"]);
  });

  it.each([
    [469, false],
    [470, false], // 470 + 120 + 10 = 600 just fits
    [471, true],
  ])("a summary ending at %i over 120 px of entries in a 600 px window goes native: %s", (bottom, native) => {
    const shown: number[] = [];
    remove = installMenuBehaviour(window, async (_, __, y) => void shown.push(y));
    const view = document.getElementById("view") as HTMLDetailsElement;
    view.open = false;
    const summary = view.querySelector("summary")!;
    summary.getBoundingClientRect = () => ({ left: 30, bottom, top: bottom - 30, right: 90 }) as DOMRect;
    Object.defineProperty(view.querySelector("div")!, "scrollHeight", { value: 120 });
    const height = window.innerHeight;
    Object.defineProperty(window, "innerHeight", { value: 600, configurable: true });
    summary.click();
    Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
    expect(shown).toEqual(native ? [bottom] : []);
    expect(view.open).toBe(!native);
  });

  it("opens a summary's entries natively when they would run past the bottom, and the HTML menu when that fails", async () => {
    const shown: [HTMLElement, number, number][] = [];
    let fail = false;
    remove = installMenuBehaviour(window, async (content, x, y) => {
      shown.push([content, x, y]);
      if (fail) throw "no menu";
    });
    const view = document.getElementById("view") as HTMLDetailsElement;
    view.open = false;
    const summary = view.querySelector("summary")!;
    const content = view.querySelector("div")!;
    summary.getBoundingClientRect = () => ({ left: 30, bottom: 500, top: 470, right: 90 }) as DOMRect;
    Object.defineProperty(content, "scrollHeight", { value: 120 });
    const height = window.innerHeight;
    Object.defineProperty(window, "innerHeight", { value: 600, configurable: true });
    summary.click();
    expect(shown).toEqual([[content, 30, 500]]);
    expect(open()).toEqual([]);

    fail = true;
    summary.click();
    await Promise.resolve();
    await Promise.resolve();
    expect(view.open).toBe(true);
    Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
  });
});
