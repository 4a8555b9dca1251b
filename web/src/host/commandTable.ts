// The page's side of the host's command table: which bridge member sends which command
// with which argument keys. Plain data, so scripts can print it without a page.

export interface BridgeCommand {
  member: string;
  command: string;
  keys: readonly string[];
}

export const bridgeCommandTable = [
  { member: "systemMenu", command: "show_system_menu", keys: [] },
  { member: "concealWindow", command: "conceal_window", keys: [] },
  { member: "revealWindow", command: "reveal_window", keys: [] },
  {
    member: "startTabPreview",
    command: "start_tab_preview",
    keys: ["title", "dark"],
  },
  { member: "stopTabPreview", command: "stop_tab_preview", keys: [] },
  { member: "closeTab", command: "request_tab_close", keys: ["label", "id"] },
  {
    member: "closeAllWindowsTabs",
    command: "request_close_all_tabs",
    keys: [],
  },
  {
    member: "updateTabs",
    command: "update_window_tabs",
    keys: ["tabs", "activeId"],
  },
  { member: "activateTab", command: "activate_tab", keys: ["label", "id"] },
  { member: "requestExit", command: "request_exit", keys: [] },
  { member: "cancelExit", command: "cancel_exit", keys: [] },
  {
    member: "richClipboard",
    command: "read_rich_clipboard",
    keys: ["expected"],
  },
  {
    member: "importNotepad",
    command: "prepare_notepad_import",
    keys: ["force"],
  },
  { member: "finishImport", command: "finish_notepad_import", keys: ["keys"] },
  { member: "launchFiles", command: "take_launch_files", keys: [] },
  { member: "spellingLanguages", command: "spelling_languages", keys: [] },
  {
    member: "spellingCheck",
    command: "spelling_check",
    keys: ["texts", "languages"],
  },
  {
    member: "spellingSuggest",
    command: "spelling_suggest",
    keys: ["word", "languages"],
  },
  { member: "restore", command: "restore_session", keys: [] },
  {
    member: "checkpoint",
    command: "checkpoint_session",
    keys: ["session", "epoch"],
  },
  { member: "windows", command: "list_windows", keys: [] },
  { member: "newWindow", command: "new_window", keys: [] },
  {
    member: "beginClose",
    command: "begin_window_close",
    keys: ["session", "epoch"],
  },
  { member: "cancelClose", command: "cancel_window_close", keys: ["token"] },
  { member: "finishClose", command: "finish_window_close", keys: ["token"] },
  { member: "saveWindow", command: "save_window_documents", keys: ["token"] },
  {
    member: "transfer",
    command: "transfer_tabs",
    keys: ["target", "ids", "before", "session", "epoch", "position"],
  },
  {
    member: "answerTransfer",
    command: "answer_transfer",
    keys: ["token", "session", "error"],
  },
  { member: "retireWindow", command: "retire_empty_window", keys: [] },
  { member: "restoreCaption", command: "restore_caption", keys: [] },
  { member: "tabDropTarget", command: "tab_drop_target", keys: [] },
  { member: "open", command: "open_documents", keys: [] },
  { member: "openRecent", command: "open_recent", keys: ["path"] },
  { member: "save", command: "save_document", keys: ["document", "saveAs"] },
  { member: "recent", command: "recent_files", keys: [] },
  { member: "remember", command: "remember_file", keys: ["path"] },
  { member: "clearRecent", command: "clear_recent_files", keys: [] },
  { member: "searchSettings", command: "load_search_settings", keys: [] },
  {
    member: "saveSearchSettings",
    command: "save_search_settings",
    keys: ["settings"],
  },
  { member: "appearance", command: "load_appearance", keys: [] },
  { member: "saveAppearance", command: "save_appearance", keys: ["patch"] },
] as const satisfies readonly BridgeCommand[];

export type BridgeMember = (typeof bridgeCommandTable)[number]["member"];
