import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OutlineDock } from "../../appearance/normalizeAppearance";
import type { OutlineHeading } from "../../editor/outline/extractHeadings";
import { byName, click, press, render, type Rendered } from "../../editor/fixtures/render";
import { clampFloating, initialFloating } from "./outlineGeometry";
import { EMPTY_OUTLINE_TEXT, OutlinePanel, type OutlinePanelProps } from "./OutlinePanel";

let rendered: Rendered | undefined;

function windowSize(width: number, height = 768) {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
}

beforeEach(() => {
  windowSize(1024);
  Element.prototype.setPointerCapture = () => {};
});
afterEach(() => rendered?.unmount());

function heading(level: number, depth: number, text: string, position: number): OutlineHeading {
  return { runs: [{ text, bold: false, italic: false, strike: false, code: false }], text, level, depth, position };
}

function panel(props: Partial<OutlinePanelProps> = {}) {
  const calls = {
    changeDock: vi.fn<(dock: OutlineDock) => void>(),
    changeWidth: vi.fn<(width: number) => void>(),
    changeWordWrap: vi.fn<(wrap: boolean) => void>(),
    close: vi.fn(),
    go: vi.fn<(position: number) => void>(),
  };
  rendered = render(<OutlinePanel headings={[]} dock="left" family="Georgia" {...calls} {...props} />);
  const aside = rendered.container.querySelector("aside")!;
  const resizer = byName(rendered.container, "Resize Table of Content");
  const header = aside.querySelector("header")!;
  return { ...calls, aside, resizer, header, container: rendered.container };
}

function pointer(target: Element, type: string, x: number, y = 100) {
  act(() => {
    target.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y, bubbles: true }));
  });
}

describe("OutlinePanel headings", () => {
  it("draws a heading's new look and goes to where a moved heading is now", () => {
    const calls = panel({ headings: [heading(1, 0, "a", 0), heading(2, 1, "b", 3)] });
    const next = [heading(1, 0, "a", 0), heading(2, 1, "b", 9), heading(2, 1, "c", 12)];
    const again = (headings: OutlineHeading[]) =>
      rendered!.rerender(
        <OutlinePanel headings={headings} dock="left" family="Georgia" {...calls} />,
      );
    again(next);
    again([next[0]!, next[1]!, heading(3, 2, "C", 12)]);
    const buttons = [...calls.container.querySelectorAll<HTMLButtonElement>("nav button")];
    expect(buttons.map((b) => [b.title, b.textContent])).toEqual([
      ["Heading 1: a", "a"],
      ["Heading 2: b", "b"],
      ["Heading 3: C", "C"],
    ]);
    click(buttons[1]!);
    click(buttons[2]!);
    expect(calls.go.mock.calls).toEqual([[9, 1], [12, 2]]);
  });

  it("indents by depth, titles each heading and goes to its position", () => {
    const { container, go } = panel({
      headings: [heading(1, 0, "a", 0), heading(3, 1, "b", 3), heading(2, 1, "c", 8), heading(3, 2, "d", 11)],
    });
    const buttons = [...container.querySelectorAll<HTMLButtonElement>("nav button")];
    expect(buttons.map((b) => [b.className, b.title, b.style.paddingLeft])).toEqual([
      ["outline-heading level-1", "Heading 1: a", "12px"],
      ["outline-heading level-3", "Heading 3: b", "26px"],
      ["outline-heading level-2", "Heading 2: c", "26px"],
      ["outline-heading level-3", "Heading 3: d", "40px"],
    ]);
    click(buttons[2]!);
    expect(go.mock.calls).toEqual([[8, 2]]);
  });

  it("shows each run's formatting; an empty list shows its paragraph", () => {
    const { container } = panel({
      headings: [
        {
          ...heading(1, 0, "B c", 0),
          runs: [
            { text: "B", bold: true, italic: true, strike: true, code: false },
            { text: "c", bold: false, italic: false, strike: false, code: true },
          ],
        },
      ],
    });
    const [bold, code] = [...container.querySelectorAll<HTMLElement>("nav button span")];
    expect([bold?.style.fontWeight, bold?.style.fontStyle, bold?.style.textDecoration]).toEqual([
      "700",
      "italic",
      "line-through",
    ]);
    expect(code?.style.fontFamily).toMatch(/^Consolas, ?monospace$/);
    rendered?.unmount();
    expect(panel().container.querySelector("nav p")?.textContent).toBe(EMPTY_OUTLINE_TEXT);
  });

  it("draws a long list's entries near its view, and those a key moves to", () => {
    const headings = Array.from({ length: 1000 }, (_, i) => heading(2, 0, `h${i}`, i * 10));
    const { container, go } = panel({ headings });
    const nav = container.querySelector("nav")!;
    const drawn = () => [...nav.querySelectorAll<HTMLButtonElement>("button")].map((b) => b.textContent);
    expect(nav.querySelectorAll(".outline-chunk")).toHaveLength(10);
    expect(drawn()).toEqual(headings.slice(0, 100).map((h) => h.text));
    const first = nav.querySelector<HTMLButtonElement>("button")!;
    act(() => first.focus());
    press(first, "End");
    expect(document.activeElement?.textContent).toBe("h999");
    // The tab stop moved with the focus, and its chunk stays drawn.
    expect(drawn()).toHaveLength(200);
    expect(nav.querySelectorAll('button[tabindex="0"]')).toHaveLength(1);
    expect(nav.querySelector('button[tabindex="0"]')?.textContent).toBe("h999");
    press(document.activeElement!, "ArrowUp");
    click(document.activeElement);
    expect(go.mock.calls).toEqual([[9980, 998]]);
    press(document.activeElement!, "Home");
    expect(document.activeElement?.textContent).toBe("h0");
  });

  it("draws the end of a long list that got shorter while its view was near the end", () => {
    const view = vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
    const scrolled = vi.spyOn(HTMLElement.prototype, "scrollTop", "get").mockReturnValue(30_000);
    try {
      const list = (count: number) => Array.from({ length: count }, (_, i) => heading(2, 0, `h${i}`, i));
      const calls = panel({ headings: list(1000) });
      const drawn = () => [...calls.container.querySelectorAll("nav button")].map((b) => b.textContent);
      expect(drawn()).toContain("h850");
      rendered!.rerender(<OutlinePanel headings={list(450)} dock="left" family="Georgia" {...calls} />);
      expect(drawn()).toContain("h449");
    } finally {
      view.mockRestore();
      scrolled.mockRestore();
    }
  });

  it("toggles word wrap and closes", () => {
    const { container, aside, changeWordWrap, close } = panel({ wordWrap: false });
    const toggle = byName(container, "Table of Content word wrap");
    expect([aside.className, toggle.getAttribute("aria-pressed"), toggle.title]).toEqual([
      "outline-panel left outline-nowrap",
      "false",
      "Word wrap off",
    ]);
    click(toggle);
    click(byName(container, "Hide Table of Content"));
    expect([changeWordWrap.mock.calls, close.mock.calls.length]).toEqual([[[true]], 1]);
  });
});

describe("OutlinePanel width", () => {
  it.each<[string, OutlineDock, number, number, string, number]>([
    ["Right widens a left panel", "left", 1024, 245, "ArrowRight", 265],
    ["Right narrows a right panel", "right", 1024, 245, "ArrowRight", 225],
    ["Left widens a right panel", "right", 1024, 245, "ArrowLeft", 265],
    ["a left panel at 150 stays at 150", "left", 1024, 150, "ArrowLeft", 150],
    ["in a 500 px window at most 420", "floating", 500, 410, "ArrowRight", 420],
    ["never above 600", "left", 2000, 590, "ArrowRight", 600],
  ])("%s", (_name, dock, innerWidth, width, key, expected) => {
    windowSize(innerWidth);
    const { resizer, changeWidth, aside } = panel({ dock, width });
    press(resizer, key);
    expect([changeWidth.mock.calls, aside.style.width, resizer.getAttribute("aria-valuenow")]).toEqual([
      [[expected]],
      `${expected}px`,
      String(expected),
    ]);
  });

  it("other keys do nothing", () => {
    const { resizer, changeWidth } = panel();
    expect(press(resizer, "ArrowUp")).toBe(true);
    expect(changeWidth).not.toHaveBeenCalled();
  });

  it("follows the pointer, stores on release and restores on cancel", () => {
    const { resizer, changeWidth, aside } = panel({ dock: "right", width: 300 });
    pointer(resizer, "pointerdown", 500);
    pointer(resizer, "pointermove", 450);
    expect(aside.style.width).toBe("350px");
    pointer(resizer, "pointerup", 450);
    expect(changeWidth.mock.calls).toEqual([[350]]);
    pointer(resizer, "pointerdown", 500);
    pointer(resizer, "pointermove", 900);
    expect(aside.style.width).toBe("150px");
    pointer(resizer, "pointercancel", 900);
    expect([aside.style.width, changeWidth.mock.calls.length]).toEqual(["300px", 1]);
  });

  it("follows the stored width when it changes", () => {
    const { aside } = panel({ width: 300 });
    rendered?.rerender(
      <OutlinePanel headings={[]} dock="left" family="x" width={410} changeDock={() => {}} changeWidth={() => {}} changeWordWrap={() => {}} close={() => {}} go={() => {}} />,
    );
    expect(aside.style.width).toBe("410px");
  });
});

describe("OutlinePanel docking", () => {
  it("ignores a 4 px drag", () => {
    const { header, changeDock, container } = panel();
    pointer(header, "pointerdown", 200);
    pointer(header, "pointermove", 204);
    pointer(header, "pointerup", 204);
    expect(changeDock).not.toHaveBeenCalled();
    expect(container.querySelector(".outline-dock-preview")).toBeNull();
  });

  it.each<[string, number, OutlineDock, string | null]>([
    ["docks right within 90 px of the right edge", 1024 - 89, "right", "outline-dock-preview right"],
    ["docks left within 90 px of the left edge", 89, "left", "outline-dock-preview left"],
    ["floats when released in the middle", 500, "floating", null],
  ])("%s", (_name, x, dock, preview) => {
    const { header, changeDock, container, aside } = panel();
    pointer(header, "pointerdown", 200);
    pointer(header, "pointermove", x);
    expect(aside.classList.contains("floating")).toBe(true);
    expect(container.querySelector(".outline-dock-preview")?.className ?? null).toBe(preview);
    pointer(header, "pointerup", x);
    expect(changeDock.mock.calls).toEqual([[dock]]);
    expect(container.querySelector(".outline-dock-preview")).toBeNull();
  });

  it("a press on a header button is not a drag; a cancelled drag changes nothing", () => {
    const { header, changeDock, container } = panel();
    const close = byName(container, "Hide Table of Content");
    pointer(close, "pointerdown", 200);
    pointer(header, "pointermove", 600);
    pointer(header, "pointerup", 600);
    pointer(header, "pointerdown", 200);
    pointer(header, "pointermove", 600);
    pointer(header, "pointercancel", 600);
    expect(changeDock).not.toHaveBeenCalled();
  });

  it("keeps a floating panel below 40 px and inside the window", () => {
    const { header, aside } = panel({ dock: "floating" });
    pointer(header, "pointerdown", 200, 300);
    pointer(header, "pointermove", -500, -500);
    expect([aside.style.left, aside.style.top]).toEqual(["0px", "40px"]);
    expect(clampFloating({ x: 900, y: 700 }, { width: 245, height: 350 }, { width: 1024, height: 768 })).toEqual({
      x: 779,
      y: 418,
    });
  });

  it("starts floating near the top left, kept inside small windows", () => {
    expect(initialFloating({ width: 1024, height: 768 })).toEqual({ x: 32, y: 130 });
    expect(initialFloating({ width: 280, height: 300 })).toEqual({ x: 10, y: 60 });
    expect(initialFloating({ width: 200, height: 90 })).toEqual({ x: 0, y: 60 });
  });
});
