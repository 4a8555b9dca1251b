import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeShellHost } from "./host/fakeShellHost";
import { setShellHost } from "./host/shell";
import { MISSING_ROOT_MESSAGE, mountPage } from "./mount";
import { BUILT_IN_VERSION } from "./version";

(
  globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }
).IS_REACT_ACT_ENVIRONMENT = true;

const PAGE_BODY =
  '<div id="root" data-kesti-frame-tb><span id="frame-tb-bootstrap" hidden></span></div>';

let root: Root | undefined;

async function mount(): Promise<HTMLElement> {
  await act(async () => {
    root = mountPage();
  });
  return document.getElementById("root")!;
}

async function settle(): Promise<void> {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

beforeEach(() => {
  document.body.innerHTML = PAGE_BODY;
});

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  delete window.__QUORVANE_DRAG_PREVIEW__;
  document.documentElement.className = "";
  delete document.documentElement.dataset.theme;
  setShellHost(null);
});

describe("mountPage", () => {
  it("stops without rendering when the root element is missing", () => {
    document.body.innerHTML = "<main></main>";
    expect(() => mountPage()).toThrow(MISSING_ROOT_MESSAGE);
    expect(document.body.innerHTML).toBe("<main></main>");
  });

  it("renders only the preview row when the host asks for a tab preview", async () => {
    window.__QUORVANE_DRAG_PREVIEW__ = { title: "notes.md", dark: true };
    const element = await mount();
    expect(element.querySelector(".native-tab-preview")?.textContent).toBe(
      "notes.md",
    );
    expect(element.querySelector("img")?.getAttribute("src")).toMatch(
      /32x32.*\.png$/,
    );
    expect(element.querySelector("button, main")).toBeNull();
    expect(
      document.documentElement.classList.contains("drag-preview-root"),
    ).toBe(true);
    expect(document.documentElement.dataset.theme).toBe("dark");
  });

  it("gives a light preview when dark is false", async () => {
    window.__QUORVANE_DRAG_PREVIEW__ = { title: "a", dark: false };
    await mount();
    expect(document.documentElement.dataset.theme).toBe("light");
  });

  it("renders the application in place of the bootstrap span, keeping the marker", async () => {
    const element = await mount();
    expect(document.getElementById("frame-tb-bootstrap")).toBeNull();
    expect(element.hasAttribute("data-kesti-frame-tb")).toBe(true);
    expect(element.querySelector(".native-tab-preview")).toBeNull();
    expect(
      document.documentElement.classList.contains("drag-preview-root"),
    ).toBe(false);
  });
});

describe("App bridge check", () => {
  const pingButton = () =>
    [...document.querySelectorAll("button")].find(
      (b) => b.textContent === "Ping host",
    )!;
  const answer = () => document.getElementById("bridge-answer")!.textContent;

  it("shows the host's version and writes the ping's answer", async () => {
    const host = new FakeShellHost();
    host.answer = async (command) =>
      command === "plugin:app|version" ? "9.8.7" : null;
    setShellHost(host);
    await mount();
    await settle();
    expect(document.getElementById("app-version")?.textContent).toBe("9.8.7");

    host.answer = async () => "9.8.8";
    await act(async () => pingButton().click());
    await settle();
    expect(answer()).toBe("9.8.8");
    // The placeholder also loads the appearance; only the version calls matter here.
    expect(
      host.invokes.filter((call) => call.command === "plugin:app|version"),
    ).toEqual([
      { command: "plugin:app|version", args: {} },
      { command: "plugin:app|version", args: {} },
    ]);
  });

  it("writes the host's failure text when the ping is refused", async () => {
    const host = new FakeShellHost();
    setShellHost(host);
    await mount();
    host.answer = async () => {
      throw "plugin:app|version not allowed";
    };
    await act(async () => pingButton().click());
    await settle();
    expect(answer()).toBe("plugin:app|version not allowed");
  });

  it("shows the built-in version in preview mode, where a ping fails", async () => {
    await mount();
    expect(BUILT_IN_VERSION).toMatch(/^\d+\.\d+\.\d+$/);
    expect(document.getElementById("app-version")?.textContent).toBe(
      BUILT_IN_VERSION,
    );
    await act(async () => pingButton().click());
    await settle();
    expect(answer()).toMatch(/^TypeError: /);
  });
});
