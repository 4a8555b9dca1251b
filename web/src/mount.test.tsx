import "./editor/testing/domShims";
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterAll, afterEach, beforeEach, describe, expect, it } from "vitest";
import { editorModule } from "./components/workspace/editorModule";
import { setShellHost } from "./host/shell";
import { MISSING_ROOT_MESSAGE, mountPage } from "./mount";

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

beforeEach(() => {
  document.body.innerHTML = PAGE_BODY;
});

// The page starts loading the editor's code as it mounts: the file must not end, and its
// environment go, while that import is still on its way.
afterAll(() => editorModule);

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
