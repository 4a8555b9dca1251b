import {
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  type Mock,
} from "vitest";
import {
  normalizeAppearance,
  type Appearance,
} from "../appearance/normalizeAppearance";
import { installDialogPolyfill } from "../testing/jsdomDialog";
import { buttonNamed, cleanup, click, render } from "../testing/render";
import { ViewMenu } from "./ViewMenu";

beforeAll(installDialogPolyfill);

let change: Mock<(patch: Partial<Appearance>) => void>;
let openFont: Mock<() => void>;

async function menu(value: object = {}) {
  const root = await render(
    <ViewMenu
      value={normalizeAppearance(value)}
      change={change}
      openFont={openFont}
    />,
  );
  const details = root.querySelector<HTMLDetailsElement>("details.view-menu")!;
  details.open = true;
  return { root, details };
}

beforeEach(() => {
  change = vi.fn();
  openFont = vi.fn();
});

afterEach(cleanup);

describe("ViewMenu", () => {
  it("is a shared-name disclosure menu with its entries in order", async () => {
    const { details } = await menu();
    expect(details.getAttribute("name")).toBe("quorvane-menu");
    const summary = details.querySelector("summary")!;
    expect([summary.textContent, summary.title]).toEqual([
      "View",
      "Appearance and document view",
    ]);
    const items = details.querySelector(".view-menu-items")!;
    expect(
      [...items.querySelectorAll("button, .menu-label, summary, hr")].map(
        (e) => (e.tagName === "HR" ? "—" : (e.textContent ?? "")),
      ),
    ).toEqual([
      "Font…",
      "—",
      "Theme",
      "✓Use system theme",
      "Light",
      "Dark",
      "—",
      "Zoom",
      "Zoom inCtrl++",
      "Zoom outCtrl+−",
      "Reset zoomCtrl+0",
      "—",
      "✓Word wrap",
      "Line numbers",
      "✓Status bar",
      "—",
      "Table of Content",
      "About…",
    ]);
    expect(
      details.querySelector(".window-submenu > summary")?.textContent,
    ).toBe("Zoom");
  });

  it("marks the choices with roles and checked states", async () => {
    const { details } = await menu({
      theme: "dark",
      lineNumbers: true,
      outlineVisible: false,
    });
    const state = (name: string) => {
      const b = buttonNamed(details, name);
      return [b.getAttribute("role"), b.getAttribute("aria-checked")];
    };
    expect(state("Use system theme")).toEqual(["menuitemradio", "false"]);
    expect(state("Dark")).toEqual(["menuitemradio", "true"]);
    expect(state("Line numbers")).toEqual(["menuitemcheckbox", "true"]);
    expect(state("Table of Content")).toEqual(["menuitemcheckbox", "false"]);
    expect(
      buttonNamed(details, "Table of Content").querySelector(".menu-check"),
    ).toBeNull();
  });

  it.each<[string, object, object]>([
    ["Dark", {}, { theme: "dark" }],
    ["Use system theme", { theme: "light" }, { theme: "system" }],
    ["Word wrap", {}, { wordWrap: false }],
    ["Line numbers", {}, { lineNumbers: true }],
    ["Status bar", { statusBar: false }, { statusBar: true }],
    ["Table of Content", {}, { outlineVisible: false }],
    ["Zoom inCtrl++", { zoom: 295 }, { zoom: 300 }],
    ["Zoom outCtrl+−", { zoom: 55 }, { zoom: 50 }],
    ["Reset zoomCtrl+0", { zoom: 100 }, { zoom: 100 }],
  ])("%s sends one key and closes the menu", async (name, value, patch) => {
    const { details } = await menu(value);
    const submenu =
      details.querySelector<HTMLDetailsElement>(".window-submenu")!;
    submenu.open = true;
    await click(buttonNamed(details, name));
    expect(change.mock.calls).toEqual([[patch]]);
    expect([details.open, submenu.open]).toEqual([false, false]);
  });

  it("disables Zoom in at 300 and Zoom out at 50", async () => {
    const high = await menu({ zoom: 300 });
    expect(buttonNamed(high.details, "Zoom inCtrl++").disabled).toBe(true);
    expect(buttonNamed(high.details, "Zoom outCtrl+−").disabled).toBe(false);
    cleanup();
    const low = await menu({ zoom: 50 });
    expect(buttonNamed(low.details, "Zoom inCtrl++").disabled).toBe(false);
    expect(buttonNamed(low.details, "Zoom outCtrl+−").disabled).toBe(true);
  });

  it("Font… closes the menu and asks for the Font dialog", async () => {
    const { details } = await menu();
    await click(buttonNamed(details, "Font…"));
    expect(openFont).toHaveBeenCalledTimes(1);
    expect(details.open).toBe(false);
    expect(change).not.toHaveBeenCalled();
  });

  it("About… opens the About dialog outside the menu until it is closed", async () => {
    const { root, details } = await menu();
    await click(buttonNamed(details, "About…"));
    const about = root.querySelector("dialog")!;
    expect(about.open).toBe(true);
    expect(details.contains(about)).toBe(false);
    expect(details.open).toBe(false);
    await click(buttonNamed(about, "Close"));
    expect(root.querySelector("dialog")).toBeNull();
  });
});
