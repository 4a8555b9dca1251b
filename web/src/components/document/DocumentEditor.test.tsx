import { act, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../../editor/testing/domShims";
import { normalizeAppearance } from "../../appearance/normalizeAppearance";
import type { EditorHandle } from "../../editor/EditorHandle";
import { DEFAULT_SEARCH_OPTIONS } from "../../editor/search/searchOptions";
import { FakeShellHost } from "../../host/fakeShellHost";
import { setShellHost } from "../../host/shell";
import type { Document } from "../../host/types";
import { installDialogPolyfill } from "../../testing/jsdomDialog";
import {
  buttonNamed,
  cleanup,
  click,
  pressKey,
  render,
  settle,
  typeInto,
} from "../../testing/render";
import {
  DocumentEditor,
  PASTE_FAILED_MESSAGE,
  type DocumentEditorProps,
} from "./DocumentEditor";
import { INVALID_LINK_MESSAGE } from "./LinkDialog";
import { TITLE_FAILURE_MESSAGE } from "./useWindowTitle";

installDialogPolyfill();

function documentOf(markdown: string, savedMarkdown = markdown): Document {
  return {
    id: "doc-1",
    path: null,
    name: "Untitled",
    markdown,
    savedMarkdown,
    encoding: "UTF-8",
    lineEnding: "LF",
    savedLineEnding: null,
    diskRevision: null,
  };
}

// Generous for a loaded machine: the editor starts and settles on real timers here.
const waitUntil = (check: () => void) => vi.waitFor(check, { timeout: 20_000 });

interface Recorded {
  handle?: EditorHandle;
  ready: [string, string][];
  changes: [string, string, string][];
  unregistered: number;
}

// The parts of the workspace shell an editor talks to, applying the shell's rules.
function Shell({
  initial,
  recorded,
  printDocument,
}: {
  initial: Document;
  recorded: Recorded;
  printDocument?: DocumentEditorProps["printDocument"];
}) {
  const [file, setFile] = useState(initial);
  const [search, setSearch] = useState(DEFAULT_SEARCH_OPTIONS);
  return (
    <DocumentEditor
      file={file}
      active
      onChange={(id, markdown, name) => {
        recorded.changes.push([id, markdown, name]);
        setFile((f) => ({ ...f, markdown, name: f.path ? f.name : name }));
      }}
      onEdit={() => {}}
      onReady={(_id, handle, markdown, savedMarkdown) => {
        recorded.handle = handle;
        recorded.ready.push([markdown, savedMarkdown]);
        setFile((f) => ({ ...f, markdown, savedMarkdown }));
        return () => recorded.unregistered++;
      }}
      search={search}
      onSearchChange={setSearch}
      appearance={normalizeAppearance({})}
      onAppearanceChange={() => {}}
      onSpellOverride={() => {}}
      printDocument={printDocument}
      onLineEndingChange={(_id, lineEnding) =>
        setFile((f) => ({
          ...f,
          savedLineEnding: f.savedLineEnding ?? f.lineEnding,
          lineEnding,
        }))
      }
    />
  );
}

async function mount(initial: Document) {
  const recorded: Recorded = { ready: [], changes: [], unregistered: 0 };
  const root = await render(<Shell initial={initial} recorded={recorded} />);
  await waitUntil(() => expect(recorded.handle).toBeDefined());
  await settle();
  return { root, recorded };
}

// A menu entry by its own text, without its icon and key hint.
function menuEntry(root: HTMLElement, text: string): HTMLButtonElement {
  const found = [
    ...root.querySelectorAll<HTMLButtonElement>("[role=menuitem]"),
  ].find(
    (button) =>
      [...button.childNodes]
        .filter((node) => node.nodeType === Node.TEXT_NODE)
        .map((node) => node.textContent)
        .join("") === text,
  );
  if (found === undefined) throw new Error(`no menu entry ${text}`);
  return found;
}

function stubClipboard(readText: () => Promise<string>): void {
  Object.defineProperty(navigator, "clipboard", {
    value: { readText },
    configurable: true,
  });
}

beforeEach(() => {
  document.title = "";
});

afterEach(() => {
  cleanup();
  setShellHost(null);
  vi.restoreAllMocks();
});

describe("DocumentEditor", () => {
  it("registers a baseline, so a file in another style opens unmodified and keeps its text", async () => {
    const { root, recorded } = await mount(documentOf("- one\n- two\n"));
    expect(recorded.ready).toEqual([["- one\n- two\n", "- one\n- two\n"]]);
    expect(recorded.handle?.getMarkdown()).toBe("- one\n- two\n");
    expect(root.querySelector(".quorvane-loading")).toBeNull();
    expect(buttonNamed(root, "Bold").disabled).toBe(false);
    // Unmodified; a debounced update that already ran may have named the tab after its text.
    expect(["Untitled — Quorvane", "one two — Quorvane"]).toContain(document.title);
  });

  it("prints the current document through the handle", async () => {
    const printDocument = vi.fn(async () => {});
    const recorded: Recorded = { ready: [], changes: [], unregistered: 0 };
    await render(
      <Shell
        initial={documentOf("# Plan\n")}
        recorded={recorded}
        printDocument={printDocument}
      />,
    );
    await waitUntil(() => expect(recorded.handle).toBeDefined());
    const options = {
      family: "Georgia",
      size: 14,
      style: "bold",
      page: null,
    } as const;
    await recorded.handle!.print(options, "plan.md");
    const [[doc, given, title]] = printDocument.mock.calls as unknown as [
      [{ textContent: string }, unknown, string],
    ];
    expect([doc.textContent, given, title]).toEqual([
      "Plan",
      options,
      "plan.md",
    ]);
  });

  it("keeps a restored document modified", async () => {
    const { recorded } = await mount(documentOf("unsaved\n", "saved\n"));
    expect(recorded.ready).toEqual([["unsaved\n", "saved\n"]]);
    expect(document.title).toBe("● Untitled — Quorvane");
  });

  it("shows the start failure and stays not ready", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const module = await import("../../editor/createEditorSession");
    vi.spyOn(module, "createEditorSession").mockRejectedValue(
      new Error("boom"),
    );
    const recorded: Recorded = { ready: [], changes: [], unregistered: 0 };
    const root = await render(
      <Shell initial={documentOf("x\n")} recorded={recorded} />,
    );
    await waitUntil(() =>
      expect(root.querySelector('[role="alert"]')?.textContent).toBe(
        "The editor could not start. Please reopen Quorvane.",
      ),
    );
    expect(errors.mock.calls[0]?.[0]).toBe("Quorvane editor startup failed");
    expect(String(errors.mock.calls[0]?.[1])).toContain("boom");
    expect(root.querySelector(".quorvane-loading")).toBeNull();
    expect(buttonNamed(root, "Bold").disabled).toBe(true);
    for (const text of ["Find…", "Find next", "Replace…", "Go To…"])
      expect(menuEntry(root, text).disabled).toBe(true);
    // Without an editor the tools' keys only lose their default.
    const find = await pressKey(window, "f", { ctrlKey: true });
    expect(find.defaultPrevented).toBe(true);
    expect(root.querySelector(".search-panel")).toBeNull();
    expect(recorded.ready).toEqual([]);
  });

  it("marks the title after the debounced update, and clears it on undo", async () => {
    const host = new FakeShellHost("main");
    setShellHost(host);
    const { root, recorded } = await mount(documentOf("hello world\n"));
    stubClipboard(async () => "Big ");
    // Every title shown, with the number of debounced changes the page had by then.
    const titles: [string, number][] = [];
    const watch = new MutationObserver(() => titles.push([document.title, recorded.changes.length]));
    watch.observe(document.head, { childList: true, subtree: true, characterData: true });
    await click(menuEntry(root, "Paste"));
    await settle();
    expect(recorded.handle!.getMarkdown()).toBe("Big hello world\n");
    await waitUntil(() => expect(document.title).toBe("● Big hello world — Quorvane"));
    watch.disconnect();
    // The mark came with the debounced change, not with the edit.
    const marked = titles.filter(([title]) => title.startsWith("●"));
    expect(marked.length).toBeGreaterThan(0);
    expect(marked.every(([, changes]) => changes > 0)).toBe(true);
    expect(recorded.changes.at(-1)).toEqual([
      "doc-1",
      "Big hello world\n",
      "Big hello world",
    ]);
    // The spelling pass may call the host after the title: look at the last title set.
    const titleCalls = host.invokes.filter(({ command }) => command === "plugin:window|set_title");
    expect(titleCalls.at(-1)).toEqual({
      command: "plugin:window|set_title",
      args: { label: "main", value: "● Big hello world — Quorvane" },
    });
    await click(menuEntry(root, "Undo"));
    // The name of a document without a path follows its text.
    await waitUntil(() => expect(document.title).toBe("hello world — Quorvane"));
  });

  it("tells the user to press Ctrl+V when the clipboard cannot be read", async () => {
    const { root, recorded } = await mount(documentOf("x\n"));
    stubClipboard(() => Promise.reject(new Error("denied")));
    await click(menuEntry(root, "Paste"));
    await settle();
    expect(root.querySelector('[role="alert"]')?.textContent).toBe(
      PASTE_FAILED_MESSAGE,
    );
    expect(recorded.handle!.getMarkdown()).toBe("x\n");
  });

  it("alerts when the window title cannot be set", async () => {
    const host = new FakeShellHost("main");
    host.answer = async (command) => {
      if (command === "plugin:window|set_title") throw "denied";
      return null;
    };
    setShellHost(host);
    const { root } = await mount(documentOf("x\n"));
    await waitUntil(() =>
      expect(root.querySelector('[role="alert"]')?.textContent).toBe(
        TITLE_FAILURE_MESSAGE,
      ),
    );
  });

  it("marks the document modified for another line ending and clears it going back", async () => {
    const { root } = await mount(documentOf("x\n"));
    const windows = [
      ...root.querySelectorAll<HTMLButtonElement>(
        '.edit-menu [role="menuitemradio"]',
      ),
    ];
    expect(windows.map((b) => b.textContent)).toEqual([
      "Windows (CRLF)",
      "✓ Unix (LF)",
    ]);
    await click(windows[0]!);
    expect(document.title).toBe("● Untitled — Quorvane");
    expect(windows[0]!.textContent).toBe("✓ Windows (CRLF)");
    await click(windows[1]!);
    expect(document.title).toBe("Untitled — Quorvane");
  });

  it("opens the link dialog with Ctrl+K and refuses an unusable address", async () => {
    const { root } = await mount(documentOf("text\n"));
    await pressKey(window, "k", { ctrlKey: true });
    const dialog = document.querySelector("dialog[open]")!;
    expect(dialog.querySelector("h2")?.textContent).toBe("Insert link");
    const [, address] = [...dialog.querySelectorAll("input")];
    await typeInto(address!, "ftp://example.com");
    await act(async () => dialog.querySelector("form")!.requestSubmit());
    expect(dialog.querySelector('[role="alert"]')?.textContent).toBe(
      INVALID_LINK_MESSAGE,
    );
    expect(document.querySelector("dialog[open]")).toBe(dialog);
    // With a dialog open the editor's keys stand aside.
    const ignored = await pressKey(window, "F5");
    expect(ignored.defaultPrevented).toBe(false);
    await typeInto(address!, "example.com");
    await act(async () => dialog.querySelector("form")!.requestSubmit());
    expect(document.querySelector("dialog[open]")).toBeNull();
    expect(root.textContent).not.toContain(INVALID_LINK_MESSAGE);
  });

  it("inserts the date and time with F5 wherever the focus is", async () => {
    const { root, recorded } = await mount(documentOf("x\n"));
    const outside = document.createElement("input");
    document.body.append(outside);
    outside.focus();
    vi.spyOn(Date.prototype, "toLocaleString").mockReturnValue(
      "1/2/2031, 3:04:05 PM",
    );
    const strike = await pressKey(outside, "X", {
      ctrlKey: true,
      shiftKey: true,
    });
    expect(strike.defaultPrevented).toBe(false);
    const f5 = await pressKey(outside, "F5");
    expect(f5.defaultPrevented).toBe(true);
    expect(recorded.handle!.getMarkdown()).toBe("1/2/2031, 3:04:05 PMx\n");
    expect(root).toBeDefined();
  });

  it("finds and replaces every match in one undo step from the Replace pane", async () => {
    const { root, recorded } = await mount(documentOf("cat hat cat\n"));
    await pressKey(window, "h", { ctrlKey: true });
    const pane = root.querySelector<HTMLElement>(".search-panel")!;
    await typeInto(pane.querySelector("[aria-label='Find text']")!, "cat");
    await typeInto(pane.querySelector("[aria-label='Replace with']")!, "dog");
    const status = () => pane.querySelector("[role=status]")?.textContent;
    expect(status()).toBe("2 matches");
    await click(buttonNamed(pane, "Replace All"));
    expect(recorded.handle!.getMarkdown()).toBe("dog hat dog\n");
    // The replace's own change, once settled, leaves its feedback standing.
    await waitUntil(() => expect(recorded.changes.at(-1)?.[1]).toBe("dog hat dog\n"));
    expect(status()).toBe("Replaced 2 matches");
    await click(menuEntry(root, "Undo"));
    expect(recorded.handle!.getMarkdown()).toBe("cat hat cat\n");
    // Another change clears it; it must not clear F3's below.
    await waitUntil(() => expect(recorded.changes.at(-1)?.[1]).toBe("cat hat cat\n"));
    // The status is read again once the pane hears of the change, which may come later.
    await waitUntil(() => expect(status()).toBe("2 matches"));
    await click(buttonNamed(pane, "Close search"));
    expect(root.querySelector(".search-panel")).toBeNull();
    // F3 shows the pane again, in the mode it had last, and finds the first match.
    await pressKey(window, "F3");
    expect(root.querySelector(".search-panel [role=status]")?.textContent).toBe(
      "Match 1 of 2",
    );
    expect(root.querySelector("[aria-label='Replace with']")).not.toBeNull();
  });

  it("shows the counts, the outline's headings and moves the line with a heading and Go to line", async () => {
    const { root } = await mount(
      documentOf("# Plan\n\nOne two's\n\n## Steps\n"),
    );
    const statusText = () =>
      [...root.querySelectorAll(".status-document span")].map(
        (span) => span.textContent,
      );
    expect(statusText()).toEqual(["Ln 1, Col 1", "20 characters", "4 words"]);
    expect(root.querySelector(".status-meta")?.textContent).toBe(
      "100%UTF-8Unix (LF)",
    );
    const headings = [
      ...root.querySelectorAll<HTMLButtonElement>(".outline-heading"),
    ];
    expect(headings.map((button) => button.textContent)).toEqual([
      "Plan",
      "Steps",
    ]);
    await click(headings[1]!);
    await waitUntil(() => expect(statusText()[0]).toBe("Ln 3, Col 1"));

    await pressKey(window, "g", { ctrlKey: true });
    const dialog = document.querySelector("dialog[open]")!;
    expect(dialog.querySelector("label")?.textContent).toBe(
      "Line number (1–3)",
    );
    expect(dialog.querySelector("input")?.value).toBe("3");
    await typeInto(dialog.querySelector("input")!, "2");
    await act(async () => dialog.querySelector("form")!.requestSubmit());
    expect(document.querySelector("dialog[open]")).toBeNull();
    await waitUntil(() => expect(statusText()[0]).toBe("Ln 2, Col 1"));
  });
});
