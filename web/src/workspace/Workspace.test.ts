import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorHandle } from "../editor/EditorHandle";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import { connectToHost } from "./connectToHost";
import type { Document, Session } from "../host/types";
import { isModified } from "../host/documents";
import { updateDocument } from "./sessionModel";
import {
  CHECKPOINT_FAILED,
  CHECKPOINT_FAILED_END,
  DESKTOP_ONLY_FILES,
  failureText,
  RESTORE_FAILED,
  SEARCH_RESTORE_FAILED,
  Workspace,
} from "./Workspace";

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

function fileDoc(id: string, path: string, text = "text"): Document {
  const name = path.slice(path.lastIndexOf("\\") + 1);
  return doc(id, { path, name, markdown: text, savedMarkdown: text, diskRevision: "r1" });
}

let host: FakeShellHost;
let dialog = false;
let workspace: Workspace;
let disconnect = () => {};

function script(handlers: Record<string, Handler>, stored: Session | null = null) {
  const all: Record<string, Handler> = {
    restore_session: () => ({ session: stored, epoch: 4 }),
    load_search_settings: () => null,
    recent_files: () => [],
    list_windows: () => [{ label: "main", number: 1, tabs: [], activeId: "" }],
    take_launch_files: () => [],
    ...handlers,
  };
  host = new FakeShellHost("main");
  host.answer = async (command, args) =>
    all[command]?.((args ?? {}) as Record<string, unknown>) ?? null;
  setShellHost(host);
}

async function started(
  handlers: Record<string, Handler> = {},
  stored: Session | null = null,
): Promise<Workspace> {
  script(handlers, stored);
  workspace = new Workspace({ dialogOpen: () => dialog });
  const connection = connectToHost(workspace);
  disconnect = connection.disconnect;
  await connection.started;
  await vi.advanceTimersByTimeAsync(0);
  return workspace;
}

function calls(command: string): Record<string, unknown>[] {
  return host.invokes
    .filter((c) => c.command === command)
    .map((c) => c.args as Record<string, unknown>);
}

/** A registered editor whose text the test sets. */
function editor(id: string, text = ""): { text: string; handle: EditorHandle } {
  const typed = {
    text,
    handle: {
      getMarkdown: () => typed.text,
      prepareSave: async () => undefined,
      focus: () => undefined,
      print: async () => undefined,
    },
  };
  workspace.editorReady(id, typed.handle, text, text);
  return typed;
}

function state() {
  return workspace.getState();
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

describe("start-up", () => {
  it.each<[string, Session | null]>([
    ["no stored session", null],
    ["a session without documents", { documents: [], activeId: "" }],
  ])("shows one untitled tab for %s, without writing a checkpoint", async (_, stored) => {
    await started({}, stored);
    const [only, ...rest] = state().session.documents;
    expect(rest).toEqual([]);
    expect(only).toMatchObject({ name: "Untitled", markdown: "", path: null });
    expect(state().session.activeId).toBe(only!.id);
    expect(state()).toMatchObject({ ready: true, epoch: 4, message: "" });
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls("checkpoint_session")).toEqual([]);
  });

  it("keeps the stored tabs and activates the first when the stored active id names none", async () => {
    const stored = { documents: [doc("a"), doc("b")], activeId: "gone", layout: null };
    await started({}, stored);
    expect(state().session).toEqual({ documents: stored.documents, activeId: "a" });
    expect(calls("update_window_tabs")).toEqual([
      { tabs: [{ id: "a", name: "a" }, { id: "b", name: "b" }], activeId: "a" },
    ]);
  });

  it("stays not ready after a failed restore, keeps quiet towards the host and refuses tabs", async () => {
    await started({
      restore_session: () => {
        throw "database is locked";
      },
    });
    expect(state()).toMatchObject({
      ready: false,
      message: `${RESTORE_FAILED}database is locked`,
    });
    workspace.newTab();
    await workspace.open();
    await vi.advanceTimersByTimeAsync(5000);
    expect(state().session.documents).toEqual([]);
    expect(host.invokes.map((c) => c.command)).toEqual(["restore_session"]);
  });

  it("shows the tabs only once the editor's code has loaded, and still shows them when it failed", async () => {
    for (const loads of [true, false]) {
      script({});
      workspace = new Workspace({ dialogOpen: () => dialog });
      let settle = (_: unknown) => {};
      const editorCode = new Promise((resolve, reject) => {
        settle = loads ? resolve : reject;
      });
      const connection = connectToHost(workspace, undefined, editorCode);
      disconnect = connection.disconnect;
      await vi.advanceTimersByTimeAsync(0);
      expect(calls("take_launch_files")).toHaveLength(1);
      expect(state()).toMatchObject({ ready: false, session: { documents: [] } });
      settle(loads ? {} : new Error("chunk missing"));
      await connection.started;
      expect(state().ready).toBe(true);
      expect(state().session.documents).toHaveLength(1);
      expect(state().message).toBe(loads ? "" : "chunk missing");
      disconnect();
      workspace.dispose();
    }
  });

  it("falls back to the default search options when they cannot be read", async () => {
    await started({
      load_search_settings: () => {
        throw "no such table";
      },
    });
    expect(state().message).toBe(`${SEARCH_RESTORE_FAILED}no such table`);
    expect(state().search).toEqual({
      query: "",
      replacement: "",
      matchCase: false,
      wholeWord: false,
      wrap: true,
    });
    expect(state().ready).toBe(true);
  });
});

describe("checkpoints", () => {
  it("sends one live session for ten quick changes, with the epoch", async () => {
    await started({}, { documents: [doc("a")], activeId: "a" });
    const typed = editor("a");
    await vi.advanceTimersByTimeAsync(500);
    host.invokes.length = 0;
    for (let i = 1; i <= 10; i++) {
      typed.text = `draft ${i}`;
      workspace.editorEdit();
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(1000);
    const sent = calls("checkpoint_session");
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ epoch: 4, session: { activeId: "a" } });
    expect((sent[0]!.session as Session).documents[0]!.markdown).toBe("draft 10");
  });

  it("sends none when an editor settles with its text and the tab's name as they were", async () => {
    await started({}, { documents: [fileDoc("a", "C:\\a.md", "kept"), doc("b", { markdown: "Note" })], activeId: "a" });
    editor("a", "kept");
    editor("b", "Note");
    await vi.advanceTimersByTimeAsync(1500);
    host.invokes.length = 0;
    workspace.editorChange("a", "kept", "Something else");
    workspace.editorChange("b", "Note", "b");
    await vi.advanceTimersByTimeAsync(1500);
    expect(calls("checkpoint_session")).toEqual([]);
    // The untitled tab's name follows its text: that is a change.
    workspace.editorChange("b", "Note", "Note");
    await vi.advanceTimersByTimeAsync(1500);
    expect(calls("checkpoint_session")).toHaveLength(1);
    expect(state().session.documents.map((d) => d.name)).toEqual(["a.md", "Note"]);
  });

  it("leaves out the saved texts the last checkpoint stored, until they change or the host may hold others", async () => {
    let fail = false;
    await started(
      {
        checkpoint_session: () => {
          if (fail) throw "disk I/O error";
          return null;
        },
      },
      { documents: [fileDoc("a", "C:\\a.md", "saved"), doc("b", { markdown: "new" })], activeId: "a" },
    );
    const typed = editor("a", "saved");
    editor("b", "new");
    // Which documents each checkpoint sent a saved text for.
    const withSaved = () =>
      calls("checkpoint_session").map((c) =>
        (c.session as Session).documents.filter((d) => "savedMarkdown" in d).map((d) => d.id),
      );
    const checkpoint = async () => {
      typed.text += "!";
      await workspace.checkpoints.flush();
    };
    await checkpoint();
    host.invokes.length = 0;
    await checkpoint();
    await checkpoint();
    expect(withSaved()).toEqual([[], []]);
    expect((calls("checkpoint_session")[1]!.session as Session).documents[0]!.markdown).toBe("saved!!!");

    // A saved text that changed goes again, once.
    workspace.setSession(updateDocument(state().session, "a", (d) => ({ ...d, savedMarkdown: "saved!!!" })), false);
    await checkpoint();
    await checkpoint();
    // A refused light checkpoint is sent whole at once; after a failure, the next is whole.
    let refuse = true;
    host.answer = async (command) => {
      if (command === "checkpoint_session" && refuse) {
        refuse = false;
        throw "A checkpoint left out the saved text of a document that this window has not stored.";
      }
      if (command === "checkpoint_session" && fail) throw "disk I/O error";
      return null;
    };
    await checkpoint();
    fail = true;
    await expect(checkpoint()).rejects.toBe("disk I/O error");
    fail = false;
    await checkpoint();
    // Another epoch, or a close begun, may have replaced what the host holds.
    workspace.sessionReplaced(5, state().session);
    await checkpoint();
    await checkpoint();
    workspace.forgetStoredTexts();
    await checkpoint();
    expect(withSaved()).toEqual([
      [], [],
      ["a"], [],
      [], ["a", "b"],
      [], ["a", "b"],
      ["a", "b"],
      ["a", "b"], [],
      ["a", "b"],
    ]);
  });

  it("shows a failed checkpoint and sends the current text again on the next change", async () => {
    let fail = true;
    await started(
      {
        checkpoint_session: () => {
          if (fail) throw "disk I/O error";
          return null;
        },
      },
      { documents: [doc("a")], activeId: "a" },
    );
    const typed = editor("a", "one");
    await vi.advanceTimersByTimeAsync(200);
    expect(state().message).toBe(`${CHECKPOINT_FAILED}disk I/O error${CHECKPOINT_FAILED_END}`);
    fail = false;
    typed.text = "two";
    workspace.editorEdit();
    await vi.advanceTimersByTimeAsync(200);
    const sent = calls("checkpoint_session");
    expect(sent).toHaveLength(2);
    expect((sent[1]!.session as Session).documents[0]!.markdown).toBe("two");
  });

  it("reports the tabs only when ids, names or the active tab change", async () => {
    await started({}, { documents: [fileDoc("a", "C:\\a.md"), doc("b")], activeId: "a" });
    expect(calls("update_window_tabs")).toHaveLength(1);
    workspace.editorChange("a", "new text", "New text");
    workspace.editorChange("b", "", "b");
    expect(calls("update_window_tabs")).toHaveLength(1);
    workspace.editorChange("b", "Hello", "Hello");
    workspace.activate("a");
    workspace.activate("b");
    const tabs = [{ id: "a", name: "a.md" }, { id: "b", name: "Hello" }];
    expect(calls("update_window_tabs").slice(1)).toEqual([
      { tabs, activeId: "a" },
      { tabs, activeId: "b" },
    ]);
  });
});

describe("opening documents", () => {
  it("re-activates the open tab for the same file, remembers it, and gives new files fresh ids", async () => {
    const opened = [
      fileDoc("", "/home/u/Notes/plan.md", "disk text"),
      fileDoc("incoming", "/home/u/Notes/new.md"),
    ];
    await started(
      {
        open_documents: () => opened,
        recent_files: () => ["/home/u/Notes/new.md"],
      },
      { documents: [fileDoc("plan", "/home/u/Notes/plan.md", "my edits"), doc("b")], activeId: "b" },
    );
    await workspace.open();
    const { documents, activeId } = state().session;
    expect(documents.map((d) => d.path)).toEqual([
      "/home/u/Notes/plan.md",
      null,
      "/home/u/Notes/new.md",
    ]);
    expect(documents[0]!.markdown).toBe("my edits");
    const added = documents[2]!;
    expect(added.id).not.toBe("incoming");
    expect(added.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(activeId).toBe(added.id);
    expect(calls("remember_file")).toEqual([
      { path: "/home/u/Notes/plan.md" },
      { path: "/home/u/Notes/new.md" },
    ]);
    expect(state()).toMatchObject({ recent: ["/home/u/Notes/new.md"], busy: false });
  });

  it("activates the first copy when one open call brings the same file twice", async () => {
    await started({
      open_documents: () => [fileDoc("z", "/w/A.md"), fileDoc("x", "/w/a.md"), fileDoc("y", "/w/a.md")],
    });
    await workspace.open();
    const files = state().session.documents.filter((d) => d.path);
    // A name differing only in case is another file.
    expect(files.map((d) => d.path)).toEqual(["/w/A.md", "/w/a.md"]);
    expect(state().session.activeId).toBe(files[1]!.id);
  });

  it("shows the failure of a recent file and leaves the tabs as they were", async () => {
    await started(
      {
        open_recent: () => {
          throw "Could not open the document: No such file or directory";
        },
      },
      { documents: [doc("a")], activeId: "a" },
    );
    await workspace.open("C:\\gone.md");
    expect(calls("open_recent")).toEqual([{ path: "C:\\gone.md" }]);
    expect(state().message).toBe("Could not open the document: No such file or directory");
    expect(state().session.documents.map((d) => d.id)).toEqual(["a"]);
    expect(state().busy).toBe(false);
  });
});

describe("saving", () => {
  function saveAnswer(args: Record<string, unknown>) {
    const sent = args.document as Document;
    return {
      document: { ...sent, path: "C:\\Docs\\saved.md", name: "saved.md", diskRevision: "r2" },
      warning: null,
    };
  }

  it("marks what was sent as saved, keeps text typed meanwhile, and checkpoints at once", async () => {
    let release!: () => void;
    await started(
      {
        save_document: (args) =>
          new Promise((resolve) => {
            release = () => resolve(saveAnswer(args));
          }),
      },
      { documents: [doc("a")], activeId: "a" },
    );
    const typed = editor("a", "");
    typed.text = "first";
    workspace.editorChange("a", "first", "first");
    const saving = workspace.save();
    await vi.advanceTimersByTimeAsync(0);
    expect(state().busy).toBe(true);
    expect(calls("save_document")).toEqual([
      { document: expect.objectContaining({ id: "a", markdown: "first" }), saveAs: false },
    ]);
    typed.text = "first and more";
    workspace.editorChange("a", "first and more", "first and more");
    host.invokes.length = 0;
    release();
    expect(await saving).toBe(true);
    expect(calls("checkpoint_session")).toHaveLength(1);
    const tab = state().session.documents[0]!;
    expect(tab).toMatchObject({
      path: "C:\\Docs\\saved.md",
      name: "saved.md",
      diskRevision: "r2",
      savedMarkdown: "first",
      markdown: "first and more",
      savedLineEnding: "LF",
    });
    expect(state().busy).toBe(false);
  });

  it("asks the editor for the text after a save, so keys it has not reported yet do not leave the tab modified", async () => {
    await started({ save_document: saveAnswer }, { documents: [doc("a")], activeId: "a" });
    const typed = editor("a", "");
    typed.text = "typed before the editor settled";
    expect(await workspace.save()).toBe(true);
    const tab = state().session.documents[0]!;
    expect(tab).toMatchObject({ markdown: typed.text, savedMarkdown: typed.text });
    expect(isModified(tab)).toBe(false);
  });

  it("answers false and changes nothing when the save dialog is cancelled", async () => {
    await started({ save_document: () => null }, { documents: [doc("a", { markdown: "x" })], activeId: "a" });
    const before = state().session;
    expect(await workspace.save("a", true)).toBe(false);
    expect(calls("save_document")[0]!.saveAs).toBe(true);
    expect(state().session).toBe(before);
  });

  it("shows the host's warning after a save", async () => {
    await started(
      {
        save_document: (args) => ({
          ...saveAnswer(args),
          warning: "The file was saved, but recent history could not be updated: full",
        }),
      },
      { documents: [doc("a", { markdown: "x" })], activeId: "a" },
    );
    expect(await workspace.save()).toBe(true);
    expect(state().message).toBe(
      "The file was saved, but recent history could not be updated: full",
    );
  });

  it.each<[string, string | null, string]>([
    ["without a warning", null, "JSON Parse error: Unexpected EOF"],
    ["with the host's warning", "The file was saved, but recent history could not be updated: full",
      "The file was saved, but recent history could not be updated: full"],
  ])("counts a written file as saved when the recent list cannot be reloaded, %s", async (_, warning, message) => {
    await started(
      {
        save_document: (args) => ({ ...saveAnswer(args), warning }),
        recent_files: () => {
          throw new Error("JSON Parse error: Unexpected EOF");
        },
      },
      { documents: [doc("a", { markdown: "1" }), doc("b", { markdown: "2" })], activeId: "a" },
    );
    await workspace.saveAll();
    expect(calls("save_document").map((c) => (c.document as Document).id)).toEqual(["a", "b"]);
    expect(state().session.documents.filter(isModified)).toEqual([]);
    expect(state().message).toBe(message);
  });

  it("keeps the tab unsaved when its images cannot be kept", async () => {
    await started({}, { documents: [doc("a", { markdown: "x" })], activeId: "a" });
    const typed = editor("a", "x");
    typed.handle.prepareSave = () => Promise.reject(new Error("An existing image could not be preserved."));
    expect(await workspace.save()).toBe(false);
    expect(calls("save_document")).toEqual([]);
    expect(state().message).toBe("An existing image could not be preserved.");
  });

  it.each<[string, (args: Record<string, unknown>) => unknown, string]>([
    ["cancelled", () => null, ""],
    [
      "failed",
      () => {
        throw new Error("The disk is full.");
      },
      "The disk is full.",
    ],
  ])("save all stops at the first tab whose save is %s", async (_, saveB, message) => {
    await started(
      { save_document: (args) => ((args.document as Document).id === "b" ? saveB(args) : saveAnswer(args)) },
      {
        documents: [
          doc("a", { markdown: "1" }),
          doc("clean"),
          doc("b", { markdown: "2" }),
          doc("c", { markdown: "3" }),
        ],
        activeId: "a",
      },
    );
    await workspace.saveAll();
    expect(calls("save_document").map((c) => (c.document as Document).id)).toEqual(["a", "b"]);
    expect(state().message).toBe(message);
    expect(state().session.documents.filter(isModified).map((d) => d.id)).toEqual(["b", "c"]);
  });

  it("is refused without the host", async () => {
    setShellHost(null);
    workspace = new Workspace({ dialogOpen: () => false });
    await workspace.start();
    expect(await workspace.save()).toBe(false);
    expect(state().message).toBe(DESKTOP_ONLY_FILES);
    await workspace.open();
    expect(state().session.documents).toHaveLength(1);
    expect(state().label).toBe("preview");
  });
});

describe("launch files", () => {
  it("opens the files of the launch before any tab is shown, in place of the untitled tab", async () => {
    const items = [
      { document: fileDoc("x", "C:\\one.md", "one"), error: null },
      { document: null, error: "C:\\gone.md: The system cannot find the file specified." },
      { document: fileDoc("y", "C:\\two.md", "two"), error: null },
    ];
    let shown = 0;
    script({ take_launch_files: () => items.splice(0) });
    workspace = new Workspace({ dialogOpen: () => dialog });
    // Nothing may be shown as ready before the launched tabs are in the session.
    workspace.subscribe(() => {
      if (workspace.getState().ready && shown++ === 0)
        expect(workspace.getState().session.documents.map((d) => d.path)).toEqual(["C:\\one.md", "C:\\two.md"]);
    });
    const connection = connectToHost(workspace);
    disconnect = connection.disconnect;
    await connection.started;
    await vi.advanceTimersByTimeAsync(0);
    const { documents, activeId } = state().session;
    expect(documents.map((d) => [d.path, d.markdown])).toEqual([["C:\\one.md", "one"], ["C:\\two.md", "two"]]);
    expect(documents.map((d) => d.id)).not.toContain("x");
    expect(activeId).toBe(documents[1]!.id);
    expect(state().message).toBe("C:\\gone.md: The system cannot find the file specified.");
    expect(calls("remember_file")).toEqual([{ path: "C:\\one.md" }, { path: "C:\\two.md" }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls("checkpoint_session")).toHaveLength(1);
  });

  it("adds launched files after the stored tabs, re-activating a stored tab of the same file", async () => {
    const stored = { documents: [fileDoc("a", "C:\\a.md", "stored text"), doc("b")], activeId: "b" };
    const items = [{ document: fileDoc("", "C:\\a.md", "disk text"), error: null }];
    await started({ take_launch_files: () => items.splice(0) }, stored);
    expect(state().session.documents.map((d) => d.id)).toEqual(["a", "b"]);
    expect(state().session.activeId).toBe("a");
    expect(state().session.documents[0]!.markdown).toBe("stored text");
  });

  it.each<[string, Handler]>([
    ["only failures", () => [{ document: null, error: "C:\\x.md: denied" }]],
    ["a failed call", () => { throw new Error("poisoned lock: another task failed inside"); }],
  ])("shows the untitled tab and the message when the launch brings %s", async (_, take) => {
    let first = true;
    await started({ take_launch_files: (args) => (first ? ((first = false), take(args)) : []) });
    expect(state().session.documents.map((d) => d.name)).toEqual(["Untitled"]);
    expect(state()).toMatchObject({ ready: true });
    expect(state().message).toMatch(/^(C:\\x\.md: denied|poisoned lock: another task failed inside)$/);
  });

  it("keeps files taken while a dialog opens and adds them at a later poll", async () => {
    const launched = fileDoc("l", "C:\\launched.md");
    let queue: { document: Document; error: null }[] = [];
    await started({
      take_launch_files: () => {
        // The dialog opens while the host answers.
        if (queue.length > 0) dialog = true;
        const taken = queue;
        queue = [];
        return taken;
      },
    });
    expect(state().session.documents.map((d) => d.path)).toEqual([null]);
    const atStart = calls("take_launch_files").length;
    queue = [{ document: launched, error: null }];
    await vi.advanceTimersByTimeAsync(1500);
    expect(calls("take_launch_files")).toHaveLength(atStart + 1);
    dialog = false;
    await vi.advanceTimersByTimeAsync(1500);
    expect(calls("take_launch_files")).toHaveLength(atStart + 2);
    expect(state().session.documents.map((d) => d.path)).toEqual([null, "C:\\launched.md"]);
    expect(state().busy).toBe(false);
  });

  it("adds what could be read and shows each failure on its own line", async () => {
    const items = [
      { document: null, error: "C:\\a.md: permission denied" },
      { document: fileDoc("", "C:\\ok.md"), error: null },
      { document: null, error: "C:\\b.md: The document contains invalid UTF-16 text." },
    ];
    await started({ take_launch_files: () => items.splice(0) }, { documents: [doc("keep", { markdown: "mine" })], activeId: "keep" });
    expect(state().session.documents.map((d) => d.path ?? d.id)).toEqual(["keep", "C:\\ok.md"]);
    expect(state().session.documents[0]!.markdown).toBe("mine");
    expect(state().message).toBe(
      "C:\\a.md: permission denied\nC:\\b.md: The document contains invalid UTF-16 text.",
    );
  });

  it("polls at once on the open-files event, and stops when the page goes away", async () => {
    await started();
    const atStart = calls("take_launch_files").length;
    host.dispatch({ event: "quorvane-open-files", target: null, payload: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls("take_launch_files")).toHaveLength(atStart + 1);
    disconnect();
    workspace.dispose();
    await vi.advanceTimersByTimeAsync(6000);
    expect(calls("take_launch_files")).toHaveLength(atStart + 1);
    expect(host.unlistened.length).toBeGreaterThan(0);
  });
});

describe("host events", () => {
  it("wires nothing when the connection ends before the restore has answered", async () => {
    let answer!: (value: unknown) => void;
    script({ restore_session: () => new Promise((resolve) => (answer = resolve)) });
    workspace = new Workspace({ dialogOpen: () => false });
    const connection = connectToHost(workspace);
    connection.disconnect();
    answer({ session: null, epoch: 1 });
    await connection.started;
    await vi.advanceTimersByTimeAsync(3000);
    host.dispatch({ event: "quorvane-open-files", target: null, payload: null });
    expect(state().ready).toBe(true);
    const wiring = ["plugin:event|listen", "take_launch_files", "prepare_notepad_import"];
    expect(host.invokes.filter((c) => wiring.includes(c.command))).toEqual([]);
  });

  it("activates only a tab of this window, unless busy", async () => {
    await started({}, { documents: [doc("a"), doc("b")], activeId: "a" });
    const send = (id: string) =>
      host.dispatch({ event: "quorvane-activate-tab", target: null, payload: id });
    send("elsewhere");
    expect(state().session.activeId).toBe("a");
    workspace.setBusy(true);
    send("b");
    expect(state().session.activeId).toBe("a");
    workspace.setBusy(false);
    send("b");
    expect(state().session.activeId).toBe("b");
  });

  it("replaces the window list from any target's broadcast", async () => {
    await started();
    const windows = [
      { label: "main", number: 1, tabs: [], activeId: "" },
      { label: "quorvane-2", number: 2, tabs: [], activeId: "" },
    ];
    host.dispatch({ event: "quorvane-windows", target: "quorvane-2", payload: windows });
    expect(state().windows).toEqual(windows);
  });

  it("ends the wait for a transfer only when the cancelled token is the awaited one", async () => {
    await started();
    host.dispatch({ event: "quorvane-prepare-transfer", target: "main", payload: { token: 9 } });
    await vi.advanceTimersByTimeAsync(0);
    for (const token of [8, null, "9"]) {
      host.dispatch({ event: "quorvane-transfer-cancelled", target: "main", payload: token });
      expect(state()).toMatchObject({ busy: true, pendingTransfer: 9 });
    }
    host.dispatch({ event: "quorvane-transfer-cancelled", target: "main", payload: 9 });
    expect(state()).toMatchObject({ busy: false, pendingTransfer: null });
  });

  it("takes a received session and epoch, dropping the queued checkpoint", async () => {
    await started({}, { documents: [doc("a")], activeId: "a" });
    host.dispatch({ event: "quorvane-prepare-transfer", target: "main", payload: { token: 9 } });
    await vi.advanceTimersByTimeAsync(0);
    expect(state()).toMatchObject({ busy: true, pendingTransfer: 9 });
    // The answer wrote the live session; what follows must be the received one alone.
    const written = calls("checkpoint_session").length;
    workspace.editorEdit();
    const session = { documents: [doc("a"), doc("moved")], activeId: "moved", layout: null };
    host.dispatch({ event: "quorvane-session", target: "main", payload: { session, epoch: 6 } });
    expect(state()).toMatchObject({ session, epoch: 6, busy: false, pendingTransfer: null });
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls("checkpoint_session").slice(written)).toEqual([{ session, epoch: 6 }]);
  });
});

describe("failureText", () => {
  it.each([
    [new Error("Could not open the document: Is a directory (os error 21)"), "Could not open the document: Is a directory (os error 21)"],
    [new TypeError("bad value"), "bad value"],
    ["This file changed outside Quorvane.", "This file changed outside Quorvane."],
    [42, "42"],
  ])("shows %s as the message line text", (failure, text) => {
    expect(failureText(failure)).toBe(text);
  });
});
