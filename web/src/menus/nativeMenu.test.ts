import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import { nativeLabel, showNativeMenu, type IconRenderer } from "./nativeMenu";

const element = (html: string): Element => {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return holder.firstElementChild!;
};

describe("nativeLabel", () => {
  it.each([
    ["a recent file with an ampersand", "<button>a&amp;b.md</button>", "a&&b.md"],
    ["icon and shortcut left out, trimmed", "<button> <svg><title>plus</title></svg> New tab <kbd>Ctrl+N</kbd> </button>", "New tab"],
    ["every ampersand doubled", "<span>R&amp;D &amp;&amp; more</span>", "R&&D &&&& more"],
    ["a summary with an icon", "<summary><svg></svg>Move tab to</summary>", "Move tab to"],
    ["only an icon", "<button><svg><text>x</text></svg></button>", ""],
  ])("%s", (_, html, label) => {
    expect(nativeLabel(element(html))).toBe(label);
  });
});

// A File menu in small: entries, a disabled one, labels from aria-label and title,
// a "Recent Files" submenu with an inline list, a window submenu with only a note.
const FIXTURE = `
  <div id="menu">
    <button id="new" aria-label="New tab"><svg data-icon="plus"></svg>New tab<kbd>Ctrl+N</kbd></button>
    <button id="exit" disabled>Exit</button>
    <button aria-label="Only label"></button>
    <button title="Title only"></button>
    <button><svg data-icon="lonely"></svg></button>
    <details class="window-submenu"><summary>Recent Files</summary><div class="submenu-items">
      <div class="recent-list"><button id="recent" title="/notes/a&amp;b.md">a&amp;b.md</button></div>
      <hr>
      <button title="Clear recent history"><svg data-icon="trash"></svg>Clear history</button>
    </div></details>
    <details class="window-submenu"><summary><svg data-icon="window"></svg>Merge All Tabs To</summary><div>
      <p class="recent-empty">No other windows</p>
    </div></details>
    <p> </p>
  </div>`;

describe("showNativeMenu", () => {
  let host: FakeShellHost;
  let clicked: string[];
  let popup: (args: unknown) => Promise<unknown>;
  let menu: HTMLElement;
  // Each icon's pixels carry a byte naming its drawing; "trash" cannot be drawn.
  const render: IconRenderer = async (from) => {
    const name = from.querySelector("svg")?.getAttribute("data-icon");
    if (name === "trash") throw new Error("tainted canvas");
    return new Uint8ClampedArray(1024).fill(name === "plus" ? 1 : 2);
  };

  beforeEach(() => {
    document.body.innerHTML = FIXTURE;
    menu = document.getElementById("menu")!;
    clicked = [];
    for (const button of menu.querySelectorAll("button"))
      button.addEventListener("click", () => clicked.push(button.id || button.textContent!));
    host = new FakeShellHost("quorvane-2");
    let nextImage = 10;
    popup = async () => "5";
    host.answer = async (command, args) => {
      if (command === "plugin:image|new") return nextImage++;
      if (command === "plugin:menu|new") return 99;
      if (command === "plugin:menu|popup") return popup(args);
      return null;
    };
    setShellHost(host);
  });
  afterEach(() => {
    setShellHost(null);
    document.body.innerHTML = "";
  });

  const calls = (command: string) => host.invokes.filter((c) => c.command === command).map((c) => c.args);
  const released = () => calls("plugin:resources|close").map((a) => (a as { rid: number }).rid).sort((a, b) => a - b);

  it("hands over the same entries with icons and submenus, runs the chosen one and releases everything", async () => {
    await showNativeMenu(menu, 30, 412.5, render);

    // Icons of the entries shown: "plus" and the summary's "window"; "trash" could not be drawn.
    const images = calls("plugin:image|new") as { rgba: number[]; width: number; height: number }[];
    expect(images.map((i) => [i.width, i.height, i.rgba.length])).toEqual([[16, 16, 1024], [16, 16, 1024]]);
    const rid = (byte: number) => 10 + images.findIndex((i) => i.rgba.every((b) => b === byte));
    const { items } = calls("plugin:menu|new")[0] as { items: unknown[] };
    expect(items).toEqual([
      { id: "0", text: "New tab", enabled: true, icon: rid(1) },
      { id: "1", text: "Exit", enabled: false },
      { id: "2", text: "Only label", enabled: true },
      { id: "3", text: "Title only", enabled: true },
      {
        text: "Recent Files",
        items: [
          { id: "4", text: "a&&b.md", enabled: true },
          { separator: true },
          { id: "5", text: "Clear history", enabled: true },
        ],
      },
      { text: "Merge All Tabs To", icon: rid(2), items: [{ text: "No other windows", enabled: false }] },
    ]);
    expect(calls("plugin:menu|popup")).toEqual([{ label: "quorvane-2", rid: 99, x: 30, y: 412.5 }]);
    expect(clicked).toEqual(["Clear history"]);
    expect(released()).toEqual([10, 11, 99]);
  });

  it("a dismissed menu runs nothing; a menu that cannot be shown rejects and is still released", async () => {
    popup = async () => null;
    await showNativeMenu(menu, 0, 0, render);
    expect(clicked).toEqual([]);
    expect(released()).toEqual([10, 11, 99]);

    host.invokes.length = 0;
    popup = async () => Promise.reject("window not found");
    await expect(showNativeMenu(menu, 0, 0, render)).rejects.toBe("window not found");
    expect(clicked).toEqual([]);
    expect(released()).toEqual([12, 13, 99]);
  });

  it("rejects when the menu cannot be made, releasing the images made for it", async () => {
    const answer = host.answer;
    host.answer = async (command, args) =>
      command === "plugin:menu|new" ? Promise.reject("menu|new is not allowed for this page") : answer(command, args);
    await expect(showNativeMenu(menu, 0, 0, render)).rejects.toBe("menu|new is not allowed for this page");
    expect(calls("plugin:menu|popup")).toEqual([]);
    expect(released()).toEqual([10, 11]);
  });
});
