import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App, LOADING_TEXT } from "./App";
import { FakeShellHost } from "./host/fakeShellHost";
import { setShellHost } from "./host/shell";
import type { Document, Session } from "./host/types";
import { installDialogPolyfill } from "./testing/jsdomDialog";
import { buttonNamed, cleanup, click, pressKey, render, settle } from "./testing/render";
import { printed } from "./workspace/testing/fakeDocumentEditor";
import { RESTORE_FAILED } from "./workspace/Workspace";

vi.mock("./components/document/DocumentEditor", () => import("./workspace/testing/fakeDocumentEditor"));

installDialogPolyfill();

type Handler = (args: Record<string, unknown>) => unknown;

function doc(id: string, fields: Partial<Document> = {}): Document {
  return {
    id,
    path: null,
    name: id,
    markdown: "",
    savedMarkdown: "",
    encoding: "UTF-8",
    lineEnding: "LF",
    savedLineEnding: "LF",
    diskRevision: null,
    ...fields,
  };
}

const STORED: Session = {
  documents: [
    doc("plan", { path: "C:\\Notes\\plan.md", name: "plan.md" }),
    doc("draft", { name: "Draft", markdown: "changed" }),
  ],
  activeId: "plan",
};

let host: FakeShellHost;

async function start(handlers: Record<string, Handler> = {}, label = "main"): Promise<HTMLElement> {
  const all: Record<string, Handler> = {
    restore_session: () => ({ session: STORED, epoch: 1 }),
    recent_files: () => [],
    list_windows: () => [{ label, number: 1, tabs: [], activeId: "" }],
    take_launch_files: () => [],
    ...handlers,
  };
  host = new FakeShellHost(label);
  host.answer = async (command, args) => all[command]?.((args ?? {}) as Record<string, unknown>) ?? null;
  setShellHost(host);
  const root = await render(<App />);
  await settle();
  return root;
}

function commands(name: string) {
  return host.invokes.filter((c) => c.command === name).map((c) => c.args);
}

function fileMenuItems(root: HTMLElement) {
  return [...root.querySelectorAll(".file-menu-items > button")].map((b) => {
    const shortcut = b.querySelector("kbd")?.textContent ?? null;
    const text = [...b.childNodes]
      .filter((n) => n.nodeType === Node.TEXT_NODE)
      .map((n) => n.textContent)
      .join("");
    return [
      text,
      b.getAttribute("aria-label"),
      b.getAttribute("title"),
      shortcut,
      b.querySelector("svg") !== null,
      (b as HTMLButtonElement).disabled,
    ];
  });
}

beforeEach(() => {
  printed.length = 0;
});

afterEach(() => {
  cleanup();
  setShellHost(null);
});

describe("the workspace page", () => {
  it("shows the restored tabs with names, titles and unsaved marks, and switches panels", async () => {
    const root = await start();
    const tabs = [...root.querySelectorAll<HTMLElement>(".document-tab")];
    expect(tabs.map((t) => [t.dataset.tabId, t.className])).toEqual([
      ["plan", "document-tab active"],
      ["draft", "document-tab"],
    ]);
    const buttons = tabs.map((t) => t.querySelector<HTMLButtonElement>('[role="tab"]')!);
    expect(buttons.map((b) => [b.textContent, b.title, b.getAttribute("aria-selected")])).toEqual([
      ["plan.md", "C:\\Notes\\plan.md", "true"],
      ["Draft ●", "Draft.md", "false"],
    ]);
    expect(buttons[1]!.querySelector('[aria-label="Unsaved changes"]')).not.toBeNull();
    await click(buttons[1]!);
    const panels = [...root.querySelectorAll<HTMLElement>('[role="tabpanel"]')];
    expect(panels.map((p) => [p.id, p.hidden])).toEqual([
      ["document-plan", true],
      ["document-draft", false],
    ]);
    expect(root.querySelectorAll(".file-menu")).toHaveLength(1);
    expect(panels[1]!.querySelector(".file-menu")).not.toBeNull();
  });

  it("lists the File menu's items and disables them while a save runs", async () => {
    let finish!: (answer: unknown) => void;
    const root = await start({
      save_document: () => new Promise((resolve) => (finish = resolve)),
      recent_files: () => ["C:\\Notes\\a&b.md"],
    });
    expect(fileMenuItems(root)).toEqual([
      ["New tab", "New tab", "New tab (Ctrl+N)", "Ctrl+N", true, false],
      ["New window", null, "New window (Ctrl+Shift+N)", "Ctrl+Shift+N", true, false],
      ["Open…", "Open", "Open (Ctrl+O)", "Ctrl+O", true, false],
      ["Save", "Save", "Save (Ctrl+S)", "Ctrl+S", true, false],
      ["Save As…", "Save As", "Save As (Ctrl+Shift+S)", "Ctrl+Shift+S", true, false],
      ["Save all", null, null, "Ctrl+Alt+S", false, false],
      ["Page setup…", null, null, null, false, false],
      ["Print…", null, "Print (Ctrl+P)", "Ctrl+P", true, false],
      ["Close tab", null, null, "Ctrl+W", false, false],
      ["Close All Tabs", null, null, null, true, false],
      ["Close window", null, null, "Ctrl+Shift+W", false, false],
      ["Exit", null, null, null, false, false],
      ["Import from Notepad…", null, null, null, false, false],
    ]);
    const summary = root.querySelector(".file-menu > summary")!;
    expect([summary.textContent, summary.getAttribute("title")]).toEqual(["File", "File commands"]);
    expect(root.querySelector(".file-menu")!.getAttribute("name")).toBe("quorvane-menu");

    await click(buttonNamed(root, "Save"));
    expect(root.querySelector(".quorvane-app")!.getAttribute("aria-busy")).toBe("true");
    expect(fileMenuItems(root).every((item) => item[5] === true)).toBe(true);
    expect(root.querySelector<HTMLButtonElement>(".recent-list button")!.disabled).toBe(true);
    expect(root.querySelector<HTMLButtonElement>(".new-tab")!.disabled).toBe(true);
    expect(root.querySelector(".document-panels")!.hasAttribute("inert")).toBe(true);
    await act(async () => finish(null));
    expect(fileMenuItems(root).every((item) => item[5] === false)).toBe(true);
  });

  it("opens and clears the recent files", async () => {
    let recent = ["C:\\Notes\\a&b.md", "/home/me/x.markdown"];
    const root = await start({
      recent_files: () => recent,
      clear_recent_files: () => {
        recent = [];
        return null;
      },
      open_recent: (args) => doc("", { path: args.path as string, name: "a&b.md" }),
    });
    const entries = [...root.querySelectorAll<HTMLButtonElement>(".recent-list button")];
    expect(entries.map((b) => [b.textContent, b.title])).toEqual([
      ["a&b.md", "C:\\Notes\\a&b.md"],
      ["x.markdown", "/home/me/x.markdown"],
    ]);
    await click(entries[0]!);
    await settle();
    expect(commands("open_recent")).toEqual([{ path: "C:\\Notes\\a&b.md" }]);
    expect(root.querySelectorAll(".document-tab")).toHaveLength(3);

    const clear = root.querySelector<HTMLButtonElement>('[title="Clear recent history"]')!;
    await click(clear);
    await settle();
    expect(commands("clear_recent_files")).toHaveLength(1);
    expect(root.querySelector(".recent-empty")?.textContent).toBe("No recent files");
    expect(root.querySelector<HTMLButtonElement>('[title="Clear recent history"]')!.disabled).toBe(true);
  });

  it("acts on the File keys only while no dialog is open; print's default is always prevented", async () => {
    const root = await start({ save_document: () => null });
    const newTab = await pressKey(window, "n", { ctrlKey: true });
    expect(newTab.defaultPrevented).toBe(true);
    expect(root.querySelectorAll(".document-tab")).toHaveLength(3);

    const dialog = document.createElement("dialog");
    document.body.append(dialog);
    dialog.showModal();
    const save = await pressKey(window, "s", { ctrlKey: true });
    const print = await pressKey(window, "p", { ctrlKey: true });
    await settle();
    expect([save.defaultPrevented, print.defaultPrevented]).toEqual([false, true]);
    expect(commands("save_document")).toEqual([]);
    expect(printed).toEqual([]);

    dialog.close();
    await pressKey(window, "s", { ctrlKey: true, shiftKey: true });
    await pressKey(window, "p", { metaKey: true });
    await settle();
    expect(commands("save_document")).toEqual([
      { document: expect.objectContaining({ name: "Untitled" }), saveAs: true },
    ]);
    expect(printed.map((p) => p.title)).toEqual(["Untitled.md"]);
  });

  it("shows the window number only while several windows are open", async () => {
    const root = await start({}, "quorvane-2");
    expect(root.querySelector(".window-number")).toBeNull();
    await act(async () =>
      host.dispatch({
        event: "quorvane-windows",
        target: null,
        payload: [
          { label: "main", number: 1, tabs: [], activeId: "" },
          { label: "quorvane-2", number: 2, tabs: [], activeId: "" },
        ],
      }),
    );
    const badge = root.querySelector(".window-number")!;
    expect([badge.textContent, badge.getAttribute("aria-label"), badge.getAttribute("title")]).toEqual([
      "#2",
      "Window 2",
      "Window 2",
    ]);
  });

  it("shows the restoring note, then a failed restore's message with no tabs", async () => {
    let fail!: (reason: unknown) => void;
    const root = await start({
      restore_session: () => new Promise((_, reject) => (fail = reject)),
    });
    expect(root.querySelector(".quorvane-loading")?.textContent).toBe(LOADING_TEXT);
    await act(async () => fail("file is not a database"));
    await settle();
    expect(root.querySelector(".quorvane-loading")).toBeNull();
    expect(root.querySelector('[role="alert"] span')?.textContent).toBe(
      `${RESTORE_FAILED}file is not a database`,
    );
    expect(root.querySelectorAll(".document-tab")).toHaveLength(0);
    expect(root.querySelector<HTMLButtonElement>(".new-tab")!.disabled).toBe(true);
    await click(buttonNamed(root, "Dismiss message"));
    expect(root.querySelector('[role="alert"]')).toBeNull();
  });

  it("stores the page setup in the appearance", async () => {
    const root = await start({ save_appearance: (args) => args.patch });
    await click(buttonNamed(root, "Page setup…"));
    const dialog = document.querySelector("dialog[open]")!;
    await click(buttonNamed(dialog as HTMLElement, "OK"));
    await settle();
    expect(commands("save_appearance")).toEqual([
      { patch: { printPage: expect.objectContaining({ paper: "Letter", orientation: "portrait" }) } },
    ]);
    expect(document.querySelector("dialog[open]")).toBeNull();
  });
});

describe("dragging tabs", () => {
  const tab = (root: HTMLElement, id: string) => root.querySelector<HTMLElement>(`.document-tab[data-tab-id="${id}"]`)!;
  const order = (root: HTMLElement) => [...root.querySelectorAll<HTMLElement>(".document-tab")].map((t) => t.dataset.tabId);
  const pointer = (target: EventTarget, type: string, x: number, y: number) =>
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, clientX: x, clientY: y }));

  it("marks the dragged tab, swallows the click that ends the drag and reorders on the own title bar", async () => {
    const root = await start({
      tab_drop_target: () => ({ target: "main", x: 5000, titleBar: true, outside: false, screenX: 0, screenY: 0 }),
    });
    const draft = tab(root, "draft");
    const plan = tab(root, "plan");
    await act(async () => {
      pointer(plan.querySelector('[role="tab"]')!, "pointerdown", 10, 10);
      pointer(window, "pointermove", 20, 10);
    });
    expect(plan.className).toBe("document-tab active dragging");
    expect(root.querySelector(".tab-insertion-marker")).not.toBeNull();
    await act(async () => {
      pointer(window, "pointerup", 20, 10);
      // The click that the release makes lands on the tab's own buttons.
      draft.querySelector<HTMLButtonElement>('[role="tab"]')!.click();
      draft.querySelector<HTMLButtonElement>(".close-tab")!.click();
    });
    await settle();
    expect(order(root)).toEqual(["draft", "plan"]);
    expect(tab(root, "plan").className).toBe("document-tab active");
    expect(root.querySelector(".tab-insertion-marker")).toBeNull();
    expect(document.querySelector("dialog[open]")).toBeNull();
    expect(commands("start_tab_preview")).toEqual([{ title: "plan.md", dark: false }]);
    expect(commands("stop_tab_preview")).toHaveLength(1);
    // The next click is a click again.
    await click(draft.querySelector<HTMLButtonElement>('[role="tab"]')!);
    expect(tab(root, "draft").className).toBe("document-tab active");
  });

  it("a press on the close button starts no drag", async () => {
    const root = await start();
    await act(async () => {
      pointer(tab(root, "plan").querySelector(".close-tab")!, "pointerdown", 10, 10);
      pointer(window, "pointermove", 40, 10);
      pointer(window, "pointerup", 40, 10);
    });
    expect(commands("start_tab_preview")).toEqual([]);
  });

  describe("without the host", () => {
    function dragEvent(type: string, data: Map<string, string>, init: MouseEventInit = {}) {
      const event = new MouseEvent(type, { bubbles: true, cancelable: true, ...init });
      const transfer = {
        types: [...data.keys()],
        effectAllowed: "",
        dropEffect: "none",
        setData: (kind: string, value: string) => data.set(kind, value),
        getData: (kind: string) => data.get(kind) ?? "",
        setDragImage: (image: Element, x: number, y: number) => data.set("image", `${image.className}|${image.textContent}|${x},${y}`),
      };
      Object.defineProperty(event, "dataTransfer", { value: transfer });
      return event;
    }

    async function preview(): Promise<HTMLElement> {
      setShellHost(null);
      const root = await render(<App />);
      await settle();
      await click(buttonNamed(root, "New tab"));
      return root;
    }

    it("drags within the strip: data, image, dragging mark and the reorder", async () => {
      const root = await preview();
      const [first, second] = order(root) as [string, string];
      const data = new Map<string, string>();
      const dragged = tab(root, first);
      expect(dragged.draggable).toBe(true);
      await act(async () => void dragged.dispatchEvent(dragEvent("dragstart", data)));
      expect(JSON.parse(data.get("application/x-quorvane-tab")!)).toEqual({ window: "preview", id: first });
      expect(data.get("image")).toBe("tab-drag-image|Untitled|18,16");
      expect(dragged.classList.contains("dragging")).toBe(true);

      const over = dragEvent("dragover", data, { clientX: 5000 });
      await act(async () => void tab(root, second).dispatchEvent(over));
      expect(over.defaultPrevented).toBe(true);
      expect(root.querySelector(".tab-insertion-marker")).not.toBeNull();
      await act(async () => void tab(root, second).dispatchEvent(dragEvent("drop", data, { clientX: 5000 })));
      await act(async () => void dragged.dispatchEvent(dragEvent("dragend", data, { clientX: 100, clientY: 10 })));
      expect(order(root)).toEqual([second, first]);
      expect(root.querySelector(".dragging, .tab-insertion-marker")).toBeNull();
      expect(root.querySelector('[role="alert"]')).toBeNull();
    });

    it("refuses drags that are not tabs, and says where tabs can leave the window", async () => {
      const root = await preview();
      const before = order(root);
      const foreign = new Map([["text/plain", "hello"]]);
      const over = dragEvent("dragover", foreign, { clientX: 5000 });
      await act(async () => void tab(root, before[1]!).dispatchEvent(over));
      expect(over.defaultPrevented).toBe(false);

      const data = new Map<string, string>();
      const dragged = tab(root, before[0]!);
      await act(async () => void dragged.dispatchEvent(dragEvent("dragstart", data)));
      await act(async () => void dragged.dispatchEvent(dragEvent("dragend", data, { clientX: -40, clientY: 300 })));
      expect(order(root)).toEqual(before);
      expect(root.querySelector('[role="alert"] span')?.textContent).toBe(
        "Moving tabs between windows is available in the Windows desktop app.",
      );
    });
  });
});
