import type { Appearance } from "../appearance/normalizeAppearance";
import type { EditorHandle } from "../editor/EditorHandle";
import {
  DEFAULT_SEARCH_OPTIONS,
  normalizeSearchOptions,
  type SearchOptions,
} from "../editor/search/searchOptions";
import { anyDialogOpen } from "../hooks/dialogKeyboard";
import { nativeBridge } from "../host/bridge";
import { displayName, isModified } from "../host/documents";
import { inHost, windowLabel } from "../host/shell";
import { markStartup } from "../host/startupTrace";
import type {
  CheckpointArgs,
  Document,
  LaunchFileResult,
  Session,
  WindowSummary,
} from "../host/types";
import { DebouncedWriter } from "./DebouncedWriter";
import { listOf } from "./listOf";
import { splitLaunchFiles } from "./launchFiles";
import { reorderTab } from "./tabOrder";
import { WindowFlows } from "./windowFlows";
import type { WorkspaceState } from "./workspaceState";
import {
  addDocuments,
  appendUntitled,
  changeLineEnding,
  changeText,
  EMPTY_SESSION,
  liveSession,
  markSaved,
  pathsOf,
  restoredSession,
  tabInfos,
  updateDocument,
} from "./sessionModel";

export type { WorkspaceState };

export const RESTORE_FAILED =
  "Quorvane could not restore your session. Your recovery data has been kept. ";
export const SEARCH_RESTORE_FAILED = "Search options could not be restored: ";
export const SEARCH_SAVE_FAILED = "Search options could not be remembered: ";
export const CHECKPOINT_FAILED = "Draft recovery could not be updated: ";
export const CHECKPOINT_FAILED_END = ". Keep Quorvane open and save your files.";
export const DESKTOP_ONLY_FILES =
  "Opening and saving files are available in the Windows desktop app.";
export const PRINT_FAILED = "The print dialog could not be opened: ";

export interface WorkspaceOptions {
  /** Whether a modal dialog is open; the page's `dialog[open]` unless a test says otherwise. */
  dialogOpen?: () => boolean;
}

/** The failure as the message line shows it: an error's message alone, as the texts are written. */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/**
 * One window's page model: its tabs and the hub's view of them, the registered editors,
 * the two debounced writers and the document actions. One action runs at a time (busy).
 *
 * Who owns what: a tab's editor owns its text. The workspace owns the tab's identity
 * (id, path, name, disk revision), encoding, line ending and saved baseline. The
 * `markdown` of a tab in the state is the editor's text as of its last settled change,
 * kept only to show the tab as modified and to name an untitled tab; whatever sends,
 * saves or compares text asks the editors (`liveSession`), whose answer is memoised
 * per document value, so a checkpoint of unchanged tabs costs nothing.
 *
 * The state changes only through the methods below; the host's events and the view call
 * the intent methods (`sessionReplaced`, `transferCancelled`, `windowsChanged`, …), and
 * the window flows write their own flags through the writer they are given.
 */
export class Workspace {
  readonly editors = new Map<string, EditorHandle>();
  readonly checkpoints: DebouncedWriter<CheckpointArgs>;
  readonly searchWriter: DebouncedWriter<SearchOptions>;
  readonly dialogOpen: () => boolean;
  /** The close, exit and transfer flows of this window. */
  readonly flows: WindowFlows;
  /** Waits for the appearance saves still pending; the page's appearance hook sets it. */
  flushAppearance: () => Promise<void> = async () => undefined;

  private state: WorkspaceState;
  // Each document's saved text as the host holds it from this window's last checkpoint,
  // for that epoch; a checkpoint leaves those out, so a large file crosses once, not twice.
  private storedSaved: { epoch: number; texts: Map<string, string> } | null = null;
  private storedGeneration = 0;
  private readonly subscribers = new Set<() => void>();
  private gone = false;
  private started = false;
  private reportedTabs: string | null = null;

  constructor(options: WorkspaceOptions = {}) {
    this.dialogOpen = options.dialogOpen ?? (() => anyDialogOpen());
    this.state = {
      label: windowLabel(),
      session: EMPTY_SESSION,
      epoch: 0,
      windows: [],
      spellOverrides: {},
      search: { ...DEFAULT_SEARCH_OPTIONS },
      recent: [],
      message: "",
      ready: false,
      busy: false,
      closing: false,
      pendingTransfer: null,
      tabPrompt: null,
      windowPrompt: null,
      contextMenu: null,
    };
    this.checkpoints = new DebouncedWriter(
      (args) => (inHost() ? this.sendCheckpoint(args) : Promise.resolve()),
      () => ({ session: this.liveSession(), epoch: this.state.epoch }),
      (failure) =>
        this.report(
          `${CHECKPOINT_FAILED}${failureText(failure)}${CHECKPOINT_FAILED_END}`,
        ),
    );
    this.searchWriter = new DebouncedWriter(
      (settings) => nativeBridge.saveSearchSettings(settings),
      () => this.state.search,
      (failure) =>
        this.report(`${SEARCH_SAVE_FAILED}${failureText(failure)}`),
    );
    this.flows = new WindowFlows(this, (patch) => this.update(patch));
  }

  // --- state for the view ---

  readonly subscribe = (listener: () => void): (() => void) => {
    this.subscribers.add(listener);
    return () => this.subscribers.delete(listener);
  };

  readonly getState = (): WorkspaceState => this.state;

  get isGone(): boolean {
    return this.gone;
  }

  private update(patch: Partial<WorkspaceState>): void {
    if (this.gone) return;
    this.state = { ...this.state, ...patch };
    this.reportTabsIfChanged();
    for (const listener of [...this.subscribers]) listener();
  }

  // --- the operations other flows build on ---

  setSession(session: Session, schedule = true): void {
    this.update({ session });
    if (schedule) this.checkpoints.schedule();
  }

  /** Something other than a checkpoint (a close, a window save, a transfer, a restore) may have replaced what the host holds. */
  forgetStoredTexts(): void {
    this.storedSaved = null;
    this.storedGeneration++;
  }

  private async sendCheckpoint(args: CheckpointArgs): Promise<void> {
    const stored = this.storedSaved?.epoch === args.epoch ? this.storedSaved.texts : null;
    const generation = ++this.storedGeneration;
    this.storedSaved = null;
    const documents = args.session.documents.map((document) => {
      if (stored?.get(document.id) !== document.savedMarkdown) return document;
      const { savedMarkdown: _held, ...rest } = document;
      return rest;
    });
    const lighter = documents.some((document, i) => document !== args.session.documents[i]);
    try {
      await nativeBridge.checkpoint(lighter ? { ...args, session: { ...args.session, documents } } : args);
    } catch (failure) {
      // The host may not hold what was left out after all: the whole session, once more.
      if (!lighter) throw failure;
      await nativeBridge.checkpoint(args);
    }
    if (generation === this.storedGeneration)
      this.storedSaved = { epoch: args.epoch, texts: new Map(args.session.documents.map((d) => [d.id, d.savedMarkdown])) };
  }

  liveSession(): Session {
    return liveSession(this.state.session, this.editors);
  }

  report(failure: unknown): void {
    this.update({ message: failureText(failure) });
  }

  setBusy(busy: boolean): void {
    this.update({ busy });
  }

  /** Not busy, not closing and, where asked, ready: the common guard of the actions. */
  private idle(needReady: boolean): boolean {
    const { busy, closing, ready } = this.state;
    return !busy && !closing && (ready || !needReady);
  }

  // --- start-up and teardown ---

  /**
   * Restores the window's session once; later calls do nothing. `whenReady` runs as soon
   * as the tabs are shown, before the recent files and the window list arrive.
   */
  /**
   * `launchFiles` takes the files named at launch, asked for before the first tabs are
   * shown, so that the first editors built are theirs, not an untitled tab's. The tabs
   * are shown once `tabsShown` has settled too: the editor's code loads beside the restore.
   */
  async start(
    whenReady?: () => void,
    launchFiles?: () => Promise<LaunchFileResult[] | null>,
    tabsShown?: Promise<unknown>,
  ): Promise<void> {
    if (this.started) return;
    this.started = true;
    let answer;
    try {
      this.forgetStoredTexts();
      answer = (await nativeBridge.restore()) ?? { session: null, epoch: 0 };
    } catch (failure) {
      if (this.gone) return;
      // Not ready for good: nothing may overwrite the recovery data that was kept.
      this.report(`${RESTORE_FAILED}${failureText(failure)}`);
      return;
    }
    if (this.gone) return;
    this.update({ epoch: answer.epoch });
    let search: SearchOptions;
    try {
      search = normalizeSearchOptions(await nativeBridge.searchSettings());
    } catch (failure) {
      this.report(`${SEARCH_RESTORE_FAILED}${failureText(failure)}`);
      search = normalizeSearchOptions(null);
    }
    if (this.gone) return;
    this.update({ search });
    const launched = await this.takeLaunchFilesAtStart(launchFiles);
    markStartup("restored");
    // What the tabs are drawn with has loaded meanwhile, as a rule.
    await tabsShown?.catch((failure: unknown) => this.report(failure));
    if (this.gone) return;
    const storedEmpty = (answer.session?.documents ?? []).length === 0;
    const restored =
      storedEmpty && launched.documents.length > 0
        ? EMPTY_SESSION
        : restoredSession(answer);
    if (launched.documents.length === 0) this.setSession(restored, false);
    else this.setSession(addDocuments(restored, launched.documents));
    this.update({ ready: true });
    markStartup("tabs");
    if (launched.errors.length > 0) this.report(launched.errors.join("\n"));
    whenReady?.();
    await Promise.all([
      Promise.all(pathsOf(launched.documents).map((p) => nativeBridge.remember(p)))
        .then(() => this.reloadRecent())
        .catch((failure: unknown) => this.report(failure)),
      nativeBridge.windows().then(
        (windows) => this.update({ windows: listOf(windows) }),
        (failure: unknown) => this.report(failure),
      ),
    ]);
  }

  private async takeLaunchFilesAtStart(
    take?: () => Promise<LaunchFileResult[] | null>,
  ): Promise<ReturnType<typeof splitLaunchFiles>> {
    if (take === undefined) return splitLaunchFiles([]);
    try {
      return splitLaunchFiles(listOf(await take()));
    } catch (failure) {
      this.report(failure);
      return splitLaunchFiles([]);
    }
  }

  /** The page went away: the writers stop and nothing more is shown. */
  dispose(): void {
    if (this.gone) return;
    this.gone = true;
    this.checkpoints.cancel();
    this.searchWriter.cancel();
    this.subscribers.clear();
  }

  // --- what the host tells the window ---

  /** The hub's merged session after a transfer; older checkpoints are stale now. */
  sessionReplaced(epoch: number, session: Session | null): void {
    this.checkpoints.cancel();
    this.forgetStoredTexts();
    this.update({ epoch });
    if (session) this.setSession(session);
    this.update({ pendingTransfer: null, busy: false });
  }

  /** The transfer this window waited on as destination will not come. */
  transferCancelled(token: number): void {
    if (token !== this.state.pendingTransfer) return;
    this.update({ pendingTransfer: null, busy: false });
  }

  windowsChanged(windows: WindowSummary[]): void {
    this.update({ windows });
  }

  // --- what the view asks for ---

  dismissMessage(): void {
    this.update({ message: "" });
  }

  /** The tab context menu, kept inside the page's width. */
  openTabMenu(id: string, x: number, y: number, pageWidth: number): void {
    if (this.state.busy || this.state.closing) return;
    this.update({ contextMenu: { id, x: Math.min(x, pageWidth - 250), y } });
  }

  closeTabMenu(): void {
    this.update({ contextMenu: null });
  }

  private reportTabsIfChanged(): void {
    const { ready, session } = this.state;
    if (!ready || !inHost()) return;
    const tabs = tabInfos(session);
    const key = JSON.stringify([tabs, session.activeId]);
    if (key === this.reportedTabs) return;
    this.reportedTabs = key;
    nativeBridge
      .updateTabs(tabs, session.activeId)
      .catch((failure: unknown) => this.report(failure));
  }

  // --- tabs ---

  newTab(): void {
    if (!this.idle(true)) return;
    this.setSession(appendUntitled(this.state.session));
  }

  activate(id: string): void {
    if (!this.idle(false) || !this.hasTab(id)) return;
    this.setSession({ ...this.state.session, activeId: id });
    this.editors.get(id)?.focus();
  }

  /** A tab dragged in the strip: in front of `before`, or last. */
  reorderTab(id: string, before: string | null): void {
    if (!this.idle(false)) return;
    const session = reorderTab(this.state.session, id, before);
    if (session !== this.state.session) this.setSession(session);
  }

  hasTab(id: string): boolean {
    return this.state.session.documents.some((d) => d.id === id);
  }

  // --- editor callbacks ---

  editorReady(
    id: string,
    handle: EditorHandle,
    markdown: string,
    savedMarkdown: string,
  ): () => void {
    this.editors.set(id, handle);
    // The editor's own serialisation: a document it only normalised is not modified.
    this.setSession(
      updateDocument(this.state.session, id, (d) => ({
        ...d,
        markdown,
        savedMarkdown,
      })),
    );
    return () => {
      if (this.editors.get(id) === handle) this.editors.delete(id);
    };
  }

  editorChange(id: string, markdown: string, suggestedName: string): void {
    // An editor settles with its text unchanged too (a large file's far parts read): a
    // checkpoint would then send the whole file again for nothing.
    const document = this.state.session.documents.find((d) => d.id === id);
    if (document === undefined) return;
    const changed = changeText(document, markdown, suggestedName);
    if (changed.markdown === document.markdown && changed.name === document.name) return;
    this.setSession(updateDocument(this.state.session, id, () => changed));
  }

  editorEdit(): void {
    this.checkpoints.schedule();
  }

  lineEndingChange(id: string, lineEnding: string): void {
    this.setSession(
      updateDocument(this.state.session, id, (d) =>
        changeLineEnding(d, lineEnding),
      ),
    );
  }

  searchChange(search: SearchOptions): void {
    this.update({ search });
    this.searchWriter.schedule();
  }

  setSpellOverride(id: string, value?: boolean): void {
    const { [id]: _, ...rest } = this.state.spellOverrides;
    this.update({
      spellOverrides: value === undefined ? rest : { ...rest, [id]: value },
    });
  }

  // --- documents ---

  /** Adds the documents and records every path among them as recently opened. */
  async addDocuments(documents: readonly Document[]): Promise<void> {
    this.setSession(addDocuments(this.state.session, documents));
    await Promise.all(pathsOf(documents).map((p) => nativeBridge.remember(p)));
    await this.reloadRecent();
  }

  async reloadRecent(): Promise<void> {
    this.update({ recent: listOf(await nativeBridge.recent()) });
  }

  async clearRecent(): Promise<void> {
    try {
      await nativeBridge.clearRecent();
      this.update({ recent: [] });
    } catch (failure) {
      this.report(failure);
    }
  }

  /** With a path, reopens that recent file; without, asks with the open dialog. */
  async open(path?: string): Promise<void> {
    if (!this.idle(true)) return;
    if (!inHost()) {
      this.report(DESKTOP_ONLY_FILES);
      return;
    }
    this.update({ busy: true, message: "" });
    try {
      const documents =
        path === undefined
          ? await nativeBridge.open()
          : [await nativeBridge.openRecent(path)];
      await this.addDocuments(documents);
    } catch (failure) {
      this.report(failure);
    } finally {
      this.setBusy(false);
    }
  }

  /** Answers true only when the tab was written to a file. */
  async save(id = this.state.session.activeId, saveAs = false): Promise<boolean> {
    if (!this.idle(false)) return false;
    if (!inHost()) {
      this.report(DESKTOP_ONLY_FILES);
      return false;
    }
    if (!this.hasTab(id)) return false;
    this.update({ busy: true, message: "" });
    try {
      await this.editors.get(id)?.prepareSave();
      const sent = this.liveSession().documents.find((d) => d.id === id);
      if (sent === undefined) return false;
      const answer = await nativeBridge.save(sent, saveAs);
      if (answer === null) return false;
      // The state's copy of the text may predate the last keys; the editor knows.
      const editor = this.editors.get(id);
      this.setSession(
        updateDocument(this.state.session, id, (d) => ({
          ...markSaved(d, sent, answer.document),
          markdown: editor?.getMarkdown() ?? d.markdown,
        })),
      );
      await this.checkpoints.flush();
      // The file is written: a list that cannot be reloaded is told, not a failed save.
      let note = answer.warning ?? "";
      try {
        await this.reloadRecent();
      } catch (failure) {
        note ||= failureText(failure);
      }
      if (note) this.report(note);
      return true;
    } catch (failure) {
      this.report(failure);
      return false;
    } finally {
      this.setBusy(false);
    }
  }

  /** Saves the modified tabs in order; stops at the first that is not saved. */
  async saveAll(): Promise<void> {
    for (const document of this.liveSession().documents) {
      if (!isModified(document)) continue;
      if (!(await this.save(document.id))) return;
    }
  }

  async print(appearance: Appearance): Promise<void> {
    if (!this.idle(true) || this.dialogOpen()) return;
    const { session } = this.state;
    const document = session.documents.find((d) => d.id === session.activeId);
    const editor = this.editors.get(session.activeId);
    if (document === undefined || editor === undefined) return;
    this.update({ busy: true, message: "" });
    try {
      await editor.print(
        {
          family: appearance.fontFamily,
          size: appearance.fontSize,
          style: appearance.fontStyle,
          page: appearance.printPage,
        },
        displayName(document),
      );
    } catch (failure) {
      this.report(`${PRINT_FAILED}${failureText(failure)}`);
    } finally {
      this.setBusy(false);
    }
  }
}
