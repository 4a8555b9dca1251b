// The close, exit and transfer flows of one window's page: each a sequence of hub
// commands, serialised on the page by the busy and closing flags.

import { nativeBridge } from "../host/bridge";
import { isModified } from "../host/documents";
import { emitTo, inHost } from "../host/shell";
import type { EditorHandle } from "../editor/EditorHandle";
import type { SearchOptions } from "../editor/search/searchOptions";
import type { CheckpointArgs, Point, Session } from "../host/types";
import type { DebouncedWriter } from "./DebouncedWriter";
import { removeTab } from "./tabOrder";
import type { WorkspaceState } from "./workspaceState";

export const BUSY_CLOSING = "Finish the current action before closing this window.";
export const BUSY_EXITING = "Finish the current action before exiting Quorvane.";
export const BUSY_DESTINATION = "Finish the action in the destination window first.";
export const DESKTOP_ONLY_WINDOWS = "Multiple windows are available in the Windows desktop app.";
export const DESKTOP_ONLY_MOVE = "Moving tabs between windows is available in the Windows desktop app.";

/** What the flows use of their window's workspace. */
export interface FlowWorkspace {
  readonly editors: ReadonlyMap<string, EditorHandle>;
  readonly checkpoints: DebouncedWriter<CheckpointArgs>;
  readonly searchWriter: DebouncedWriter<SearchOptions>;
  readonly dialogOpen: () => boolean;
  flushAppearance: () => Promise<void>;
  getState(): WorkspaceState;
  subscribe(listener: () => void): () => void;
  liveSession(): Session;
  forgetStoredTexts(): void;
  setSession(session: Session, schedule?: boolean): void;
  setBusy(busy: boolean): void;
  report(failure: unknown): void;
  save(id?: string): Promise<boolean>;
  hasTab(id: string): boolean;
}

/** Sets the flows' own flags (prompts, closing, epoch) in the workspace's state. */
export type FlowStateWriter = (patch: Partial<WorkspaceState>) => void;

/** Failures that come after the one the user must see still reach the message line first. */
function quietly(workspace: FlowWorkspace, step: Promise<unknown>): Promise<void> {
  return step.then(
    () => undefined,
    (failure: unknown) => workspace.report(failure),
  );
}

export class WindowFlows {
  private closeAllQueue: string[] | null = null;
  private closeToken: number | null = null;
  private preparationFailure: { failure: unknown } | null = null;
  private queueCheck = false;

  constructor(
    private readonly workspace: FlowWorkspace,
    private readonly write: FlowStateWriter,
  ) {
    workspace.subscribe(() => this.scheduleQueueCheck());
  }

  /** A modal dialog of the page, the two prompts included. */
  private dialogShowing(): boolean {
    const { tabPrompt, windowPrompt } = this.workspace.getState();
    return tabPrompt !== null || windowPrompt !== null || this.workspace.dialogOpen();
  }

  private blocked(): boolean {
    const { busy, closing } = this.workspace.getState();
    return busy || closing;
  }

  // --- one tab ---

  requestTabClose(id: string): void {
    if (this.blocked()) return;
    const document = this.workspace.liveSession().documents.find((d) => d.id === id);
    if (document === undefined) return;
    if (isModified(document)) this.write({ tabPrompt: id });
    else void this.closeTabNow(id);
  }

  /** Cancel in the tab prompt: the close-all and the exit walk stop too. */
  cancelTabPrompt(): void {
    this.closeAllQueue = null;
    this.write({ tabPrompt: null });
    if (inHost()) void quietly(this.workspace, nativeBridge.cancelExit());
  }

  discardTab(id: string): void {
    void this.closeTabNow(id);
  }

  async saveAndCloseTab(id: string): Promise<void> {
    if (!(await this.workspace.save(id))) return;
    const document = this.workspace.liveSession().documents.find((d) => d.id === id);
    // Text typed while the save ran keeps the tab and its prompt.
    if (document !== undefined && !isModified(document)) await this.closeTabNow(id);
  }

  async closeTabNow(id: string): Promise<void> {
    const { session } = this.workspace.getState();
    if (inHost() && session.documents.length === 1 && session.documents[0]!.id === id) {
      await this.retireWindow();
      return;
    }
    this.workspace.setSession(removeTab(session, id, true), false);
    this.write({ tabPrompt: null });
    void quietly(this.workspace, this.workspace.checkpoints.flush());
  }

  // The last tab takes the window with it: hidden first, its empty session stored, then retired.
  private async retireWindow(): Promise<void> {
    const kept = this.workspace.liveSession();
    this.workspace.setSession({ documents: [], activeId: "" }, false);
    this.write({ tabPrompt: null, busy: true });
    this.workspace.checkpoints.cancel();
    try {
      await nativeBridge.concealWindow();
      await this.workspace.checkpoints.flush();
      await nativeBridge.retireWindow();
    } catch (failure) {
      // Nothing would end a close-all that keeps meeting this failure.
      this.closeAllQueue = null;
      this.workspace.setSession(kept);
      this.workspace.setBusy(false);
      await quietly(this.workspace, nativeBridge.revealWindow());
      this.workspace.report(failure);
    }
  }

  // --- all tabs ---

  closeAllTabs(): void {
    if (this.blocked() || this.dialogShowing()) {
      if (inHost()) void quietly(this.workspace, nativeBridge.cancelExit());
      return;
    }
    this.closeAllQueue = this.workspace.getState().session.documents.map((d) => d.id);
    this.advanceCloseAll();
  }

  // Runs after the state settles, so that a close does not start inside another's update.
  private scheduleQueueCheck(): void {
    if (this.closeAllQueue === null || this.queueCheck) return;
    this.queueCheck = true;
    queueMicrotask(() => {
      this.queueCheck = false;
      this.advanceCloseAll();
    });
  }

  private advanceCloseAll(): void {
    const queue = this.closeAllQueue;
    if (queue === null) return;
    const { tabPrompt } = this.workspace.getState();
    if (tabPrompt !== null || this.blocked()) return;
    const next = queue.find((id) => this.workspace.hasTab(id));
    if (next === undefined) {
      this.closeAllQueue = null;
      return;
    }
    this.closeAllQueue = queue.slice(queue.indexOf(next) + 1);
    this.requestTabClose(next);
  }

  // --- the window ---

  async closeWindow(): Promise<void> {
    const workspace = this.workspace;
    const state = workspace.getState();
    if (state.closing) return;
    if (state.busy || this.dialogShowing()) {
      workspace.report(BUSY_CLOSING);
      if (inHost()) void quietly(workspace, nativeBridge.restoreCaption());
      return;
    }
    this.write({ closing: true, message: "" });
    this.closeToken = null;
    this.preparationFailure = null;
    let hidden = false;
    try {
      const live = workspace.liveSession();
      const prompts = state.windows.length > 1 && live.documents.some(isModified);
      if (inHost() && !prompts) {
        await nativeBridge.concealWindow();
        hidden = true;
      }
      await Promise.all(
        [...workspace.editors.values()].map((editor) =>
          editor.prepareSave().catch((failure: unknown) => {
            this.preparationFailure ??= { failure };
          }),
        ),
      );
      // What was typed last reaches the store before the hub takes the session.
      await Promise.all([workspace.checkpoints.flush(), workspace.searchWriter.flush(), workspace.flushAppearance()]);
      workspace.forgetStoredTexts();
      const { token, needsPrompt } = await nativeBridge.beginClose(workspace.liveSession(), workspace.getState().epoch);
      this.closeToken = token;
      if (needsPrompt) {
        if (hidden) await nativeBridge.revealWindow();
        hidden = false;
        this.write({ windowPrompt: token });
        return;
      }
      if (inHost() && !hidden) {
        await nativeBridge.concealWindow();
        hidden = true;
      }
      await nativeBridge.finishClose(token);
    } catch (failure) {
      if (hidden) await quietly(workspace, nativeBridge.revealWindow());
      const token = this.closeToken;
      if (token !== null) await quietly(workspace, nativeBridge.cancelClose(token));
      if (inHost()) void nativeBridge.cancelExit().catch(() => undefined);
      this.closeToken = null;
      this.write({ closing: false, windowPrompt: null });
      if (inHost()) void quietly(workspace, nativeBridge.restoreCaption());
      workspace.report(failure);
    }
  }

  async cancelWindowPrompt(): Promise<void> {
    const token = this.closeToken;
    if (token === null || this.workspace.getState().busy) return;
    try {
      await nativeBridge.cancelClose(token);
      this.closeToken = null;
      this.write({ windowPrompt: null, closing: false });
    } catch (failure) {
      this.workspace.report(failure);
    }
  }

  /** "Don't Save" (save false) and Save (save true) in the window prompt. */
  async finishWindowPrompt(save: boolean): Promise<void> {
    const token = this.closeToken;
    const workspace = this.workspace;
    if (token === null || workspace.getState().busy) return;
    workspace.setBusy(true);
    try {
      if (save) {
        if (this.preparationFailure !== null) {
          workspace.report(this.preparationFailure.failure);
          return;
        }
        this.workspace.forgetStoredTexts();
        const saved = await nativeBridge.saveWindow(token);
        workspace.setSession(saved.session, false);
        if (saved.error !== null) {
          workspace.report(saved.error);
          return;
        }
      }
      await nativeBridge.concealWindow();
      await nativeBridge.finishClose(token);
    } catch (failure) {
      await quietly(workspace, nativeBridge.revealWindow());
      workspace.report(failure);
    } finally {
      workspace.setBusy(false);
    }
  }

  // --- the exit walk ---

  exitStep(): void {
    if (this.blocked() || this.dialogShowing()) {
      void quietly(this.workspace, nativeBridge.cancelExit());
      this.workspace.report(BUSY_EXITING);
      return;
    }
    void this.closeWindow();
  }

  // --- moving tabs ---

  /** Moves one tab (or all with id null) to the target window (null: a new one). */
  async moveTabs(id: string | null, target: string | null, before: string | null, position: Point | null): Promise<void> {
    const workspace = this.workspace;
    this.write({ contextMenu: null });
    if (!inHost()) {
      workspace.report(DESKTOP_ONLY_MOVE);
      return;
    }
    if (this.blocked() || this.dialogShowing()) return;
    this.write({ busy: true, message: "" });
    try {
      await Promise.all([...workspace.editors.values()].map((editor) => editor.prepareSave()));
      await workspace.checkpoints.flush();
      const live = workspace.liveSession();
      const ids = id === null ? live.documents.map((d) => d.id) : [id];
      workspace.forgetStoredTexts();
      const result = await nativeBridge.transfer(target, ids, before, live, workspace.getState().epoch, position);
      workspace.checkpoints.cancel();
      this.write({ epoch: result.source.epoch });
      if (result.source.session) workspace.setSession(result.source.session, false);
      if (result.closeSource) {
        this.write({ closing: true });
        await nativeBridge.retireWindow();
      } else {
        workspace.checkpoints.schedule();
      }
    } catch (failure) {
      try {
        workspace.forgetStoredTexts();
        const restored = await nativeBridge.restore();
        this.write({ epoch: restored.epoch });
        if (restored.session) workspace.setSession(restored.session as Session, false);
      } catch (again) {
        workspace.report(again);
      }
      this.write({ closing: false });
      workspace.report(failure);
    } finally {
      workspace.setBusy(false);
    }
  }

  /** The destination's side: hands the hub this window's live session. */
  async answerTransfer(token: number): Promise<void> {
    const workspace = this.workspace;
    if (this.blocked() || this.dialogShowing()) {
      await quietly(workspace, nativeBridge.answerTransfer(token, null, BUSY_DESTINATION));
      return;
    }
    this.write({ pendingTransfer: token, busy: true });
    try {
      await workspace.checkpoints.flush();
      workspace.forgetStoredTexts();
      await nativeBridge.answerTransfer(token, workspace.liveSession(), null);
    } catch (failure) {
      this.write({ pendingTransfer: null, busy: false });
      await quietly(workspace, nativeBridge.answerTransfer(token, null, String(failure)));
    }
  }

  /** Another window's tab was dropped on this title bar: tell it where it goes. */
  nativeDrop(source: string, id: string, before: string | null): void {
    if (this.blocked()) return;
    void quietly(this.workspace, emitTo(source, "quorvane-drop", { id, target: this.workspace.getState().label, before }));
  }

  /** New window, after the appearance saves still pending. */
  async newWindow(): Promise<void> {
    if (!inHost()) {
      this.workspace.report(DESKTOP_ONLY_WINDOWS);
      return;
    }
    if (this.blocked()) return;
    await this.workspace.flushAppearance();
    await quietly(this.workspace, nativeBridge.newWindow());
  }

  exit(): void {
    void quietly(this.workspace, nativeBridge.requestExit());
  }
}
