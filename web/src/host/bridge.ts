// The page's one way to the host's commands: one member per command, each exactly one
// invocation whose argument keys are the command's. In a plain browser a few members
// answer locally so the interface can start (preview mode).

import {
  normalizeAppearance,
  type Appearance,
} from "../appearance/normalizeAppearance";
import { inHost, invoke } from "./shell";
import type {
  CheckpointMessage,
  Document,
  DocumentSaveResult,
  DropTarget,
  LaunchFileResult,
  NotepadImportResult,
  Point,
  RichClipboardContent,
  Session,
  SessionEpoch,
  SpellingIssue,
  SpellingLanguages,
  TabInfo,
  TransferResult,
  WindowCloseStart,
  WindowDocumentsSaveResult,
  WindowSummary,
} from "./types";

export const PREVIEW_APPEARANCE_KEY = "quorvane-appearance";
export const PREVIEW_SPELLING_MESSAGE =
  "Spelling is available in the Windows desktop app.";

function readPreviewAppearance(): Appearance {
  try {
    return normalizeAppearance(
      JSON.parse(String(localStorage.getItem(PREVIEW_APPEARANCE_KEY))),
    );
  } catch {
    return normalizeAppearance(undefined);
  }
}

/** Host call inside the host, local answer in preview mode. */
function previewable<A extends unknown[], R>(
  host: (...args: A) => Promise<R>,
  preview: (...args: A) => Promise<R>,
): (...args: A) => Promise<R> {
  return (...args) => (inHost() ? host(...args) : preview(...args));
}

export const nativeBridge = {
  systemMenu: (): Promise<void> => invoke("show_system_menu"),
  concealWindow: (): Promise<void> => invoke("conceal_window"),
  revealWindow: (): Promise<void> => invoke("reveal_window"),
  startTabPreview: (title: string, dark: boolean): Promise<void> =>
    invoke("start_tab_preview", { title, dark }),
  stopTabPreview: (): Promise<void> => invoke("stop_tab_preview"),
  closeTab: (label: string, id: string): Promise<void> =>
    invoke("request_tab_close", { label, id }),
  closeAllWindowsTabs: (): Promise<void> => invoke("request_close_all_tabs"),
  updateTabs: (tabs: TabInfo[], activeId: string): Promise<void> =>
    invoke("update_window_tabs", { tabs, activeId }),
  activateTab: (label: string, id: string): Promise<void> =>
    invoke("activate_tab", { label, id }),
  requestExit: (): Promise<void> => invoke("request_exit"),
  cancelExit: (): Promise<void> => invoke("cancel_exit"),
  richClipboard: (expected: string): Promise<RichClipboardContent | null> =>
    invoke("read_rich_clipboard", { expected }),
  importNotepad: (force = false): Promise<NotepadImportResult> =>
    invoke("prepare_notepad_import", { force }),
  finishImport: (keys: string[]): Promise<void> =>
    invoke("finish_notepad_import", { keys }),
  launchFiles: (): Promise<LaunchFileResult[]> => invoke("take_launch_files"),
  spellingLanguages: previewable(
    (): Promise<SpellingLanguages> => invoke("spelling_languages"),
    () => Promise.reject(new Error(PREVIEW_SPELLING_MESSAGE)),
  ),
  spellingCheck: (
    texts: string[],
    languages: string[],
  ): Promise<SpellingIssue[][]> =>
    invoke("spelling_check", { texts, languages }),
  spellingSuggest: (word: string, languages: string[]): Promise<string[]> =>
    invoke("spelling_suggest", { word, languages }),
  restore: previewable(
    (): Promise<SessionEpoch> => invoke("restore_session"),
    async () => ({ session: null, epoch: 0 }),
  ),
  // The caller's object is the whole argument object, passed on as it is.
  checkpoint: previewable(
    (args: CheckpointMessage): Promise<void> => invoke("checkpoint_session", args),
    async () => undefined,
  ),
  windows: previewable(
    (): Promise<WindowSummary[]> => invoke("list_windows"),
    async () => [{ label: "preview", number: 1, tabs: [], activeId: "" }],
  ),
  newWindow: (): Promise<void> => invoke("new_window"),
  beginClose: (session: Session, epoch: number): Promise<WindowCloseStart> =>
    invoke("begin_window_close", { session, epoch }),
  cancelClose: (token: number): Promise<void> =>
    invoke("cancel_window_close", { token }),
  finishClose: (token: number): Promise<void> =>
    invoke("finish_window_close", { token }),
  saveWindow: (token: number): Promise<WindowDocumentsSaveResult> =>
    invoke("save_window_documents", { token }),
  transfer: (
    target: string | null,
    ids: string[],
    before: string | null,
    session: Session,
    epoch: number,
    position: Point | null = null,
  ): Promise<TransferResult> =>
    invoke("transfer_tabs", { target, ids, before, session, epoch, position }),
  answerTransfer: (
    token: number,
    session: Session | null,
    error: string | null,
  ): Promise<void> => invoke("answer_transfer", { token, session, error }),
  retireWindow: (): Promise<void> => invoke("retire_empty_window"),
  restoreCaption: (): Promise<void> => invoke("restore_caption"),
  tabDropTarget: (): Promise<DropTarget> => invoke("tab_drop_target"),
  open: (): Promise<Document[]> => invoke("open_documents"),
  openRecent: (path: string): Promise<Document> =>
    invoke("open_recent", { path }),
  save: (
    document: Document,
    saveAs: boolean,
  ): Promise<DocumentSaveResult | null> =>
    invoke("save_document", { document, saveAs }),
  recent: previewable(
    (): Promise<string[]> => invoke("recent_files"),
    async () => [],
  ),
  remember: (path: string): Promise<void> => invoke("remember_file", { path }),
  clearRecent: (): Promise<void> => invoke("clear_recent_files"),
  searchSettings: previewable(
    (): Promise<unknown> => invoke("load_search_settings"),
    async () => null,
  ),
  saveSearchSettings: previewable(
    (settings: unknown): Promise<void> =>
      invoke("save_search_settings", { settings }),
    async () => undefined,
  ),
  // In the host the answer is the stored record as it is; callers normalise it.
  appearance: previewable(
    (): Promise<Partial<Appearance>> => invoke("load_appearance"),
    async () => readPreviewAppearance(),
  ),
  saveAppearance: previewable(
    (patch: Partial<Appearance>): Promise<Partial<Appearance>> =>
      invoke("save_appearance", { patch }),
    async (patch) => {
      const merged = normalizeAppearance({
        ...readPreviewAppearance(),
        ...patch,
      });
      // A failed write rejects: the caller reports it like any failed save.
      localStorage.setItem(PREVIEW_APPEARANCE_KEY, JSON.stringify(merged));
      return merged;
    },
  ),
};

export type NativeBridge = typeof nativeBridge;

export {
  createUntitledDocument,
  displayName,
  isModified,
  pathKey,
} from "./documents";
