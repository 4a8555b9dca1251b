import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Document, Session, WindowSummary } from "../../host/types";
import { cleanup, click, render } from "../../testing/render";
import { navigatorItems, stepIndex, type NavigatorItem } from "../../workspace/tabNavigator";
import { TabNavigator } from "./TabNavigator";

const tab = (id: string): Document => ({
  id,
  path: null,
  name: id.toUpperCase(),
  markdown: "",
  savedMarkdown: "",
  encoding: "UTF-8",
  lineEnding: "LF",
  savedLineEnding: "LF",
  diskRevision: null,
});
const session: Session = { documents: [tab("a"), tab("b"), tab("c")], activeId: "b" };
const other: WindowSummary = { label: "quorvane-2", number: 2, tabs: [{ id: "x", name: "X" }], activeId: "x" };

function key(type: "keydown" | "keyup", key: string, mods: KeyboardEventInit = {}): void {
  act(() => {
    window.dispatchEvent(new KeyboardEvent(type, { key, bubbles: true, cancelable: true, ...mods }));
  });
}

afterEach(() => cleanup());

describe("the tab switcher's items and steps", () => {
  it("lists every window's tabs by number, this window from its own session", () => {
    const items = navigatorItems([other], "main", session);
    expect(items.map((i) => `${i.number}:${i.id}`)).toEqual(["1:a", "1:b", "1:c", "2:x"]);
  });

  it.each([
    [0, 3, false, 1],
    [2, 3, false, 0],
    [0, 3, true, 2],
    [5, 0, false, 0],
  ])("steps %i of %i (back %s) to %i", (index, count, back, next) => {
    expect(stepIndex(index, count, back)).toBe(next);
  });
});

describe("TabNavigator", () => {
  async function shown(windows: WindowSummary[]) {
    const chosen: NavigatorItem[] = [];
    await render(
      <TabNavigator
        label="main"
        session={session}
        windows={windows}
        disabled={false}
        dialogOpen={() => false}
        choose={(item) => chosen.push(item)}
        closeTab={() => undefined}
        closeAll={() => undefined}
      />,
    );
    return chosen;
  }

  it("Ctrl+Tab steps from the active tab, wraps, and releasing Ctrl chooses", async () => {
    const chosen = await shown([{ label: "main", number: 1, tabs: [], activeId: "b" }]);
    key("keydown", "Tab", { ctrlKey: true });
    const focused = () => document.querySelector(".tab-navigator [data-focused=true]")?.textContent;
    expect(document.querySelector(".tab-navigator.cycle")?.getAttribute("aria-label")).toBe(
      "Switch tabs — release Ctrl to activate",
    );
    expect(focused()).toBe("C");
    key("keydown", "Tab", { ctrlKey: true });
    expect(focused()).toBe("A");
    key("keydown", "Tab", { ctrlKey: true, shiftKey: true });
    expect(focused()).toBe("C");
    expect(document.querySelector(".tab-navigator-window")).toBeNull();  // one window: no headings
    key("keyup", "Control");
    expect(chosen.map((i) => i.id)).toEqual(["c"]);
    expect(document.querySelector(".tab-navigator")).toBeNull();
  });

  it("Shift+Tab as the desktop web view sends it (key Unidentified, code Tab) opens backwards and steps back", async () => {
    const chosen = await shown([{ label: "main", number: 1, tabs: [], activeId: "b" }]);
    const focused = () => document.querySelector(".tab-navigator [data-focused=true]")?.textContent;
    const shiftTab = { code: "Tab", ctrlKey: true, shiftKey: true };
    key("keydown", "Unidentified", shiftTab);
    expect(focused()).toBe("A");
    key("keydown", "Unidentified", shiftTab);
    expect(focused()).toBe("C");
    key("keyup", "Control");
    expect(chosen.map((i) => i.id)).toEqual(["c"]);
  });

  it("the menu lists both windows under their headings; Escape closes it", async () => {
    const chosen = await shown([{ label: "main", number: 1, tabs: [], activeId: "b" }, other]);
    await click(document.querySelector<HTMLButtonElement>(".all-tabs-button")!);
    expect([...document.querySelectorAll(".tab-navigator-window")].map((h) => h.textContent)).toEqual([
      "Window #1",
      "Window #2",
    ]);
    expect(document.querySelector(".chooser-close")?.getAttribute("aria-label")).toBe("Close A in window 1");
    const rows = [...document.querySelectorAll<HTMLButtonElement>(".tab-navigator-row > button:first-child")];
    await click(rows[3]!);
    expect(chosen.map((i) => [i.label, i.id])).toEqual([["quorvane-2", "x"]]);
    await click(document.querySelector<HTMLButtonElement>(".all-tabs-button")!);
    key("keydown", "Escape");
    expect(document.querySelector(".tab-navigator")).toBeNull();
  });
});
