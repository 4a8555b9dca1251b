import { afterEach, describe, expect, it } from "vitest";
import { FakeShellHost } from "../../host/fakeShellHost";
import { setShellHost, type PopupMenuItem } from "../../host/shell";
import type { ShowNativeMenu } from "../../menus/menuBehaviour";
import { showNativeMenu } from "../../menus/nativeMenu";
import { cleanup, render, settle } from "../../testing/render";
import { TabContextMenu, type TabContextMenuProps } from "./TabContextMenu";

afterEach(() => {
  cleanup();
  setShellHost(null);
});

function props(overrides: Partial<TabContextMenuProps>, log: string[]): TabContextMenuProps {
  return {
    x: 40,
    y: 100,
    host: true,
    label: "main",
    windows: [],
    spelling: true,
    hasOverride: false,
    setSpelling: () => log.push("spelling"),
    moveToNewWindow: () => log.push("new window"),
    moveTo: () => log.push("move"),
    closeTab: () => log.push("close tab"),
    close: () => log.push("close menu"),
    report: (failure) => log.push(`report ${String(failure)}`),
    ...overrides,
  };
}

describe("the tab context menu near the window's bottom", () => {
  // jsdom lays nothing out: the menu's scroll height is 0, the window 768 px high.
  it.each([
    [760, false],
    [761, true],
  ])("opened at y = %i it is shown natively: %s", async (y, native) => {
    const log: string[] = [];
    const shown: [string, number, number][] = [];
    const showNative: ShowNativeMenu = async (content, x, at) => void shown.push([content.className, x, at]);
    const root = await render(<TabContextMenu {...props({ y, showNative }, log)} />);
    await settle();
    const menu = root.querySelector<HTMLElement>(".tab-context-menu")!;
    expect(shown).toEqual(native ? [["tab-context-menu", 40, y]] : []);
    expect(menu.style.visibility).toBe(native ? "hidden" : "");
    expect(log).toEqual(native ? ["close menu"] : []);
  });

  it("a native menu that fails reports the failure and closes the HTML menu", async () => {
    const log: string[] = [];
    const showNative: ShowNativeMenu = () => Promise.reject("window not found");
    await render(<TabContextMenu {...props({ y: 765, showNative }, log)} />);
    await settle();
    expect(log).toEqual(["report window not found", "close menu"]);
  });

  it("choosing Close tab in the native menu closes the tab as the HTML entry does", async () => {
    const log: string[] = [];
    const host = new FakeShellHost("main");
    let chosen: PopupMenuItem | undefined;
    host.answer = async (command, args) => {
      if (command === "plugin:menu|new") {
        const items = (args as { items: PopupMenuItem[] }).items;
        chosen = items.find((i) => "text" in i && i.text === "Close tab");
        return 7;
      }
      if (command === "plugin:menu|popup") return (chosen as { id: string }).id;
      return null;
    };
    setShellHost(host);
    const showNative: ShowNativeMenu = (content, x, y) => showNativeMenu(content, x, y, async () => null);
    await render(<TabContextMenu {...props({ y: 765, showNative }, log)} />);
    await settle();
    expect(log).toEqual(["close tab", "close menu", "close menu"]);
    expect(host.invokes.map((c) => c.command)).toEqual([
      "plugin:menu|new",
      "plugin:menu|popup",
      "plugin:resources|close",
    ]);
  });
});
