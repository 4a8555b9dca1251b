import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorHandle } from "../editor/EditorHandle";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import { connectToHost } from "./connectToHost";
import type { Document, Session, WindowSummary } from "../host/types";
import { BUSY_DESTINATION, BUSY_EXITING, DESKTOP_ONLY_MOVE } from "./windowFlows";
import { Workspace } from "./Workspace";

type Handler = (args: Record<string, unknown>) => unknown;

function doc(id: string, modified = false): Document {
  return {
    id,
    path: null,
    name: id,
    markdown: modified ? "typed" : "",
    savedMarkdown: "",
    encoding: "UTF-8",
    lineEnding: "LF",
    savedLineEnding: "LF",
    diskRevision: null,
  };
}

const ONE: WindowSummary[] = [{ label: "main", number: 1, tabs: [], activeId: "" }];
const TWO: WindowSummary[] = [...ONE, { label: "quorvane-2", number: 2, tabs: [], activeId: "" }];

let host: FakeShellHost;
let workspace: Workspace;
let disconnect = () => {};
let dialog = false;

async function started(
  documents: Document[],
  handlers: Record<string, Handler> = {},
  windows: WindowSummary[] = ONE,
  withHost = true,
): Promise<Workspace> {
  const all: Record<string, Handler> = {
    restore_session: () => ({ session: { documents, activeId: documents[0]?.id ?? "", layout: null }, epoch: 2 }),
    load_search_settings: () => null,
    recent_files: () => [],
    list_windows: () => windows,
    take_launch_files: () => [],
    begin_window_close: () => ({ token: 7, needsPrompt: false }),
    ...handlers,
  };
  host = new FakeShellHost("main");
  host.answer = async (command, args) => {
    const handler = all[command];
    return handler ? handler((args ?? {}) as Record<string, unknown>) : null;
  };
  setShellHost(withHost ? host : null);
  workspace = new Workspace({ dialogOpen: () => dialog });
  const connection = connectToHost(workspace);
  disconnect = connection.disconnect;
  await connection.started;
  await vi.advanceTimersByTimeAsync(0);
  return workspace;
}

/** The commands sent to the host, in order, without the start-up and report traffic. */
function sent(): string[] {
  const quiet = new Set(["restore_session", "load_search_settings", "recent_files", "list_windows", "take_launch_files", "update_window_tabs", "plugin:event|listen", "prepare_notepad_import", "finish_notepad_import"]);
  return host.invokes.map((c) => c.command).filter((c) => !quiet.has(c));
}

function args(command: string): Record<string, unknown>[] {
  return host.invokes.filter((c) => c.command === command).map((c) => c.args as Record<string, unknown>);
}

function editor(id: string, text: string): { text: string } {
  const typed = { text };
  const handle: EditorHandle = {
    getMarkdown: () => typed.text,
    prepareSave: async () => undefined,
    focus: () => undefined,
    print: async () => undefined,
  };
  workspace.editorReady(id, handle, "", "");
  typed.text = text;
  return typed;
}

const ids = () => workspace.getState().session.documents.map((d) => d.id);

function event(name: string, payload: unknown = null): void {
  host.dispatch({ event: name, target: null, payload });
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  dialog = false;
});

afterEach(() => {
  disconnect();
  workspace?.dispose();
  setShellHost(null);
  vi.useRealTimers();
});

describe("closing a tab", () => {
  it("retires the window with its last tab: hidden, empty session stored, retired", async () => {
    await started([doc("a")]);
    await workspace.flows.closeTabNow("a");
    expect(sent()).toEqual(["conceal_window", "checkpoint_session", "retire_empty_window"]);
    expect(args("checkpoint_session")[0]).toEqual({ session: { documents: [], activeId: "" }, epoch: 2 });
  });

  it("brings the tab and the window back when retiring fails", async () => {
    await started([doc("a", true)], {
      retire_empty_window: () => {
        throw "This window still contains documents.";
      },
    });
    await workspace.flows.closeTabNow("a");
    expect(sent()).toEqual(["conceal_window", "checkpoint_session", "retire_empty_window", "reveal_window"]);
    expect(ids()).toEqual(["a"]);
    expect(workspace.getState()).toMatchObject({ busy: false, message: "This window still contains documents." });
  });

  it("asks about a modified tab; Save closes it only when nothing was typed meanwhile", async () => {
    await started([doc("a"), doc("b", true)], {
      save_document: (a) => ({ document: { ...(a.document as Document), path: "/b.md", name: "b.md" }, warning: null }),
    });
    workspace.flows.requestTabClose("b");
    expect(workspace.getState().tabPrompt).toBe("b");
    await workspace.flows.saveAndCloseTab("b");
    expect(ids()).toEqual(["a"]);
    expect(workspace.getState().tabPrompt).toBeNull();
  });

  it("without the host the last tab makes way for a new untitled one", async () => {
    await started([doc("a")], {}, ONE, false);
    await workspace.flows.closeTabNow("a");
    expect(ids()).toHaveLength(1);
    expect(ids()[0]).not.toBe("a");
  });

  it("close-all asks tab by tab; Cancel at the second prompt stops it and the exit walk", async () => {
    await started([doc("a", true), doc("b", true), doc("c", true)]);
    event("quorvane-close-all-tabs");
    expect(workspace.getState().tabPrompt).toBe("a");
    workspace.flows.discardTab("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.getState().tabPrompt).toBe("b");
    workspace.flows.cancelTabPrompt();
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.getState().tabPrompt).toBeNull();
    expect(ids()).toEqual(["b", "c"]);
    expect(sent()).toContain("cancel_exit");
  });

  it("close-all without the host does not try to stop an exit walk", async () => {
    await started([doc("a", true)], {}, ONE, false);
    dialog = true;
    workspace.flows.closeAllTabs();
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.getState().message).toBe("");
  });
});

describe("closing the window", () => {
  it("the last window closes without a prompt after the typed text is flushed", async () => {
    await started([doc("a")]);
    editor("a", "typed just now");
    workspace.checkpoints.schedule();
    event("kesti://close-requested");
    await vi.advanceTimersByTimeAsync(0);
    expect(sent()).toEqual(["conceal_window", "checkpoint_session", "save_search_settings", "begin_window_close", "finish_window_close"]);
    const checkpoint = args("checkpoint_session")[0]!.session as Session;
    expect(checkpoint.documents[0]!.markdown).toBe("typed just now");
    expect(args("finish_window_close")).toEqual([{ token: 7 }]);
  });

  it("with two windows and a modified tab the window stays visible and prompts; Cancel ends the close", async () => {
    await started([doc("a", true)], { begin_window_close: () => ({ token: 3, needsPrompt: true }) }, TWO);
    await workspace.flows.closeWindow();
    expect(sent()).not.toContain("conceal_window");
    expect(workspace.getState()).toMatchObject({ windowPrompt: 3, closing: true });
    await workspace.flows.cancelWindowPrompt();
    expect(args("cancel_window_close")).toEqual([{ token: 3 }]);
    expect(workspace.getState()).toMatchObject({ windowPrompt: null, closing: false });
  });

  it("a document that cannot be saved keeps the prompt and shows which one", async () => {
    const saved = { documents: [{ ...doc("a"), path: "/a.md" }, doc("b", true)], activeId: "a", layout: null };
    await started([doc("a", true), doc("b", true)], {
      begin_window_close: () => ({ token: 3, needsPrompt: true }),
      save_window_documents: () => ({ session: saved, error: "b: Permission denied (os error 13)" }),
    }, TWO);
    await workspace.flows.closeWindow();
    await workspace.flows.finishWindowPrompt(true);
    expect(workspace.getState()).toMatchObject({ windowPrompt: 3, busy: false, message: "b: Permission denied (os error 13)" });
    expect(workspace.getState().session.documents[0]!.path).toBe("/a.md");
    expect(sent()).not.toContain("finish_window_close");
  });

  it("a failed begin shows the window again, stops the walk and puts the caption back", async () => {
    await started([doc("a")], {
      begin_window_close: () => {
        throw "Finish the operation in the other Quorvane window first.";
      },
    });
    await workspace.flows.closeWindow();
    expect(sent()).toEqual(["conceal_window", "checkpoint_session", "save_search_settings", "begin_window_close", "reveal_window", "cancel_exit", "restore_caption"]);
    expect(workspace.getState()).toMatchObject({ closing: false, message: "Finish the operation in the other Quorvane window first." });
  });

  it("an exit step while a dialog is open cancels the exit", async () => {
    await started([doc("a")]);
    dialog = true;
    event("quorvane-exit-step");
    await vi.advanceTimersByTimeAsync(0);
    expect(sent()).toEqual(["cancel_exit"]);
    expect(workspace.getState().message).toBe(BUSY_EXITING);
  });
});

describe("moving tabs", () => {
  it("sends the live session and retires a window that has nothing left", async () => {
    await started([doc("a")]);
    editor("a", "moved text");
    host.answer = async (command) =>
      command === "transfer_tabs" ? { source: { session: { documents: [], activeId: "", layout: null }, epoch: 3 }, closeSource: true } : null;
    await workspace.flows.moveTabs("a", null, null, [100, 200]);
    const transfer = args("transfer_tabs")[0]!;
    expect(transfer).toMatchObject({ target: null, ids: ["a"], before: null, epoch: 2, position: [100, 200] });
    expect((transfer.session as Session).documents[0]!.markdown).toBe("moved text");
    expect(sent().slice(-1)).toEqual(["retire_empty_window"]);
    expect(workspace.getState()).toMatchObject({ epoch: 3, closing: true });
  });

  it("a failed move takes the session back from the host", async () => {
    await started([doc("a"), doc("b")]);
    host.answer = async (command) => {
      if (command === "transfer_tabs") throw BUSY_DESTINATION;
      if (command === "restore_session") return { session: { documents: [doc("a"), doc("b")], activeId: "b", layout: null }, epoch: 5 };
      return null;
    };
    await workspace.flows.moveTabs(null, "quorvane-2", null, null);
    expect(workspace.getState()).toMatchObject({ epoch: 5, busy: false, closing: false, message: BUSY_DESTINATION });
    expect(workspace.getState().session.activeId).toBe("b");
  });

  it("without the host says where moving works", async () => {
    await started([doc("a")], {}, ONE, false);
    await workspace.flows.moveTabs("a", null, null, null);
    expect(workspace.getState().message).toBe(DESKTOP_ONLY_MOVE);
  });

  it("a busy destination answers with its refusal; an idle one with its live session", async () => {
    await started([doc("x")]);
    workspace.setBusy(true);
    event("quorvane-prepare-transfer", { token: 9 });
    await vi.advanceTimersByTimeAsync(0);
    expect(args("answer_transfer")).toEqual([{ token: 9, session: null, error: BUSY_DESTINATION }]);
    workspace.setBusy(false);
    editor("x", "kept");
    event("quorvane-prepare-transfer", { token: 10 });
    await vi.advanceTimersByTimeAsync(0);
    const answer = args("answer_transfer")[1]!;
    expect(answer.token).toBe(10);
    expect((answer.session as Session).documents[0]!.markdown).toBe("kept");
    expect(workspace.getState()).toMatchObject({ busy: true, pendingTransfer: 10 });
    event("quorvane-transfer-cancelled", 10);
    expect(workspace.getState()).toMatchObject({ busy: false, pendingTransfer: null });
  });
});
