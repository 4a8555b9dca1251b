import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import type { Document, NotepadImportResult, Session } from "../host/types";
import { connectToHost } from "./connectToHost";
import { importFromNotepad, importMessage, mergeImported } from "./notepadImport";
import { Workspace } from "./Workspace";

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

function result(fields: Partial<NotepadImportResult> = {}): NotepadImportResult {
  return { documents: [], keys: [], warnings: [], backupFolder: null, ...fields };
}

const ids = (documents: readonly Document[]) => documents.map((d) => d.id);

describe("merging the answered tabs", () => {
  it("leaves out an open id or path key and reorders the imported tabs among their own places", () => {
    const open = [
      doc("notepad-b"),
      doc("mine"),
      doc("notepad-a"),
      doc("file", { path: "/home/me/Plan.md" }),
    ];
    const answered = [
      doc("notepad-a", { markdown: "newer text" }),
      doc("notepad-b"),
      doc("notepad-c", { path: "/home/me/Plan.md" }),
      doc("notepad-d"),
    ];
    const merged = mergeImported(open, answered);
    expect(ids(merged.documents)).toEqual(["notepad-a", "mine", "notepad-b", "file", "notepad-d"]);
    expect([merged.added, merged.reordered]).toEqual([1, true]);
    // A tab left out keeps its own text.
    expect(merged.documents[0]!.markdown).toBe("");
  });

  it("reports neither an addition nor a new order when every answered tab is open in order", () => {
    const open = [doc("notepad-a"), doc("x"), doc("notepad-b")];
    const merged = mergeImported(open, [doc("notepad-a"), doc("notepad-b")]);
    expect(ids(merged.documents)).toEqual(["notepad-a", "x", "notepad-b"]);
    expect([merged.added, merged.reordered]).toEqual([0, false]);
  });
});

describe("the import's message", () => {
  const close = " Close Notepad before retrying to include its latest edits.";
  it.each<[string, NotepadImportResult, number, boolean, string | null]>([
    ["automatic, nothing found", result(), 0, false, null],
    ["asked for, nothing found", result(), 0, true, `Imported 0 Notepad tabs.${close}`],
    [
      "asked for, a backup but nothing usable",
      result({ backupFolder: "/data/notepad-import/17" }),
      0,
      true,
      `Imported 0 Notepad tabs. Original recovery files were copied to /data/notepad-import/17.${close}`,
    ],
    [
      "one tab",
      result({ backupFolder: "/b" }),
      1,
      false,
      `Imported 1 Notepad tab. Original recovery files were copied to /b.${close}`,
    ],
    [
      "two warnings, empty backup name",
      result({ backupFolder: "", warnings: ["Tab k1: bad", "Tab k2: worse"] }),
      2,
      false,
      `Imported 2 Notepad tabs. Tab k1: bad; Tab k2: worse${close}`,
    ],
  ])("%s", (_, answer, added, force, expected) => {
    expect(importMessage(answer, added, force)).toBe(expected);
  });
});

describe("the import in a window", () => {
  let host: FakeShellHost;
  let workspace: Workspace;
  let disconnect = () => {};

  async function started(handlers: Record<string, Handler>, stored: Session | null = null) {
    const all: Record<string, Handler> = {
      restore_session: () => ({ session: stored, epoch: 1 }),
      recent_files: () => [],
      list_windows: () => [],
      take_launch_files: () => [],
      ...handlers,
    };
    host = new FakeShellHost("main");
    host.answer = async (command, args) =>
      all[command]?.((args ?? {}) as Record<string, unknown>) ?? null;
    setShellHost(host);
    workspace = new Workspace({ dialogOpen: () => false });
    const connection = connectToHost(workspace);
    disconnect = connection.disconnect;
    await connection.started;
    await vi.advanceTimersByTimeAsync(0);
  }

  const commands = () =>
    host.invokes
      .map((c) => c.command)
      .filter((c) => ["prepare_notepad_import", "checkpoint_session", "finish_notepad_import"].includes(c));
  const argsOf = (command: string) =>
    host.invokes.filter((c) => c.command === command).map((c) => c.args);

  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => {
    disconnect();
    workspace?.dispose();
    setShellHost(null);
    vi.useRealTimers();
  });

  it("imports once at start: adds the tabs, checkpoints them, then records every answered key", async () => {
    const stored = { documents: [doc("mine"), doc("notepad-k0")], activeId: "mine" };
    await started(
      {
        prepare_notepad_import: () =>
          result({
            documents: [doc("notepad-k0"), doc("notepad-k1", { markdown: "one" })],
            keys: ["k0", "k1"],
            backupFolder: "/b/1",
          }),
      },
      stored,
    );
    expect(argsOf("prepare_notepad_import")).toEqual([{ force: false }]);
    expect(commands()).toEqual(["prepare_notepad_import", "checkpoint_session", "finish_notepad_import"]);
    const [checkpoint] = argsOf("checkpoint_session") as { session: Session }[];
    expect(ids(checkpoint!.session.documents)).toEqual(["mine", "notepad-k0", "notepad-k1"]);
    expect(argsOf("finish_notepad_import")).toEqual([{ keys: ["k0", "k1"] }]);
    expect(workspace.getState()).toMatchObject({
      busy: false,
      message:
        "Imported 1 Notepad tab. Original recovery files were copied to /b/1. Close Notepad before retrying to include its latest edits.",
    });
    expect(workspace.getState().session.activeId).toBe("notepad-k1");
  });

  it("finding nothing at start says nothing, writes no checkpoint and still records the keys", async () => {
    await started({ prepare_notepad_import: () => result() });
    expect(commands()).toEqual(["prepare_notepad_import", "finish_notepad_import"]);
    expect(workspace.getState().message).toBe("");
    await importFromNotepad(workspace, true);
    expect(argsOf("prepare_notepad_import")).toEqual([{ force: false }, { force: true }]);
    expect(workspace.getState().message).toBe(
      "Imported 0 Notepad tabs. Close Notepad before retrying to include its latest edits.",
    );
  });

  it("a forced import puts the window's own imported tabs into Notepad's new order among their places", async () => {
    const stored = {
      documents: [doc("notepad-k0", { markdown: "edited here" }), doc("mine"), doc("notepad-k1"), doc("notepad-k2")],
      activeId: "mine",
    };
    let answer = result();
    await started({ prepare_notepad_import: () => answer }, stored);
    answer = result({
      documents: [doc("notepad-k2"), doc("notepad-k1"), doc("notepad-k0", { markdown: "Notepad's text" })],
      keys: ["k2", "k1", "k0"],
      backupFolder: "/b/2",
    });
    host.invokes.length = 0;
    await importFromNotepad(workspace, true);
    expect(commands()).toEqual(["prepare_notepad_import", "checkpoint_session", "finish_notepad_import"]);
    const [checkpoint] = argsOf("checkpoint_session") as { session: Session }[];
    expect(ids(checkpoint!.session.documents)).toEqual(["notepad-k2", "mine", "notepad-k1", "notepad-k0"]);
    const { session, message } = workspace.getState();
    expect(session.activeId).toBe("notepad-k0");
    expect(session.documents[3]!.markdown).toBe("edited here");
    expect(argsOf("finish_notepad_import")).toEqual([{ keys: ["k2", "k1", "k0"] }]);
    expect(message).toBe(
      "Imported 0 Notepad tabs. Original recovery files were copied to /b/2. Close Notepad before retrying to include its latest edits.",
    );
  });

  it.each<[string, Record<string, Handler>, string[], string[]]>([
    [
      "the host cannot prepare",
      { prepare_notepad_import: () => Promise.reject("unknown path") },
      ["prepare_notepad_import"],
      ["Untitled"],
    ],
    [
      "the checkpoint fails",
      {
        prepare_notepad_import: () => result({ documents: [doc("notepad-k1")], keys: ["k1"] }),
        checkpoint_session: () => Promise.reject("unknown path"),
      },
      ["prepare_notepad_import", "checkpoint_session"],
      ["Untitled", "notepad-k1"],
    ],
    [
      "the keys cannot be recorded",
      {
        prepare_notepad_import: () => result({ documents: [doc("notepad-k1")], keys: ["k1"] }),
        finish_notepad_import: () => Promise.reject("unknown path"),
      },
      ["prepare_notepad_import", "checkpoint_session", "finish_notepad_import"],
      ["Untitled", "notepad-k1"],
    ],
  ])("when %s it says so and stops there", async (_, handlers, sent, names) => {
    await started(handlers);
    expect(commands()).toEqual(sent);
    expect(workspace.getState().session.documents.map((d) => d.name)).toEqual(names);
    expect(workspace.getState()).toMatchObject({
      busy: false,
      message: "Notepad import could not finish: unknown path. Original Notepad files were not changed.",
    });
  });

  it("does nothing while the window is busy, and nothing without the host", async () => {
    await started({ prepare_notepad_import: () => result() });
    workspace.setBusy(true);
    await importFromNotepad(workspace, true);
    expect(argsOf("prepare_notepad_import")).toHaveLength(1);

    setShellHost(null);
    workspace.setBusy(false);
    await importFromNotepad(workspace, true);
    expect(argsOf("prepare_notepad_import")).toHaveLength(1);
    expect(workspace.getState().message).toBe("");
  });
});
