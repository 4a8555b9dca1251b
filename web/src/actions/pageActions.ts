import { ActionTable, type ActionSpec } from "./actionTable";

export type FileActionId =
  | "newTab"
  | "newWindow"
  | "open"
  | "save"
  | "saveAs"
  | "saveAll"
  | "pageSetup"
  | "print"
  | "closeTab"
  | "closeAllTabs"
  | "closeWindow"
  | "exit"
  | "importNotepad";

export type EditActionId =
  | "undo"
  | "redo"
  | "cut"
  | "copy"
  | "paste"
  | "deleteSelection"
  | "clearFormatting"
  | "find"
  | "findNext"
  | "findPrevious"
  | "replace"
  | "goToLine"
  | "dateTime"
  | "selectAll"
  | "spellingSettings";

/** Keys of the editor that no menu shows (the toolbar's buttons name some of them). */
export type EditorKeyId =
  | "bold"
  | "italic"
  | "strike"
  | "codeBlock"
  | "link"
  | `heading${1 | 2 | 3 | 4 | 5 | 6}`;

export type PageActionId = FileActionId | EditActionId | EditorKeyId;

const FILE: readonly ActionSpec<FileActionId>[] = [
  { id: "newTab", label: "New tab", shortcut: "Ctrl+N", icon: "plus", ariaLabel: "New tab", title: "New tab (Ctrl+N)" },
  { id: "newWindow", label: "New window", shortcut: "Ctrl+Shift+N", icon: "window", title: "New window (Ctrl+Shift+N)" },
  { id: "open", label: "Open…", shortcut: "Ctrl+O", icon: "open", ariaLabel: "Open", title: "Open (Ctrl+O)" },
  { id: "save", label: "Save", shortcut: "Ctrl+S", icon: "save", ariaLabel: "Save", title: "Save (Ctrl+S)" },
  { id: "saveAs", label: "Save As…", shortcut: "Ctrl+Shift+S", icon: "saveAs", ariaLabel: "Save As", title: "Save As (Ctrl+Shift+S)" },
  { id: "saveAll", label: "Save all", shortcut: "Ctrl+Alt+S" },
  { id: "pageSetup", label: "Page setup…" },
  // The web view's own print dialog must never open, not even over a dialog of ours.
  { id: "print", label: "Print…", shortcut: "Ctrl+P", icon: "print", title: "Print (Ctrl+P)", alwaysPreventDefault: true },
  { id: "closeTab", label: "Close tab", shortcut: "Ctrl+W" },
  { id: "closeAllTabs", label: "Close All Tabs", icon: "close" },
  { id: "closeWindow", label: "Close window", shortcut: "Ctrl+Shift+W" },
  { id: "exit", label: "Exit" },
  { id: "importNotepad", label: "Import from Notepad…" },
];

// Find, replace and go to work with Shift or Alt held too; F3 and F5 with any modifier.
const LOOSE = ["Shift", "Alt"] as const;

const EDIT: readonly ActionSpec<EditActionId>[] = [
  { id: "undo", label: "Undo", shortcut: "Ctrl+Z", scope: "surface", icon: "undo", title: "Undo (Ctrl+Z)", keepsFocus: true },
  { id: "redo", label: "Redo", shortcut: "Ctrl+Y", scope: "surface", icon: "redo", title: "Redo (Ctrl+Y)", keepsFocus: true },
  { id: "cut", label: "Cut", shortcut: "Ctrl+X", scope: "surface", keepsFocus: true },
  { id: "copy", label: "Copy", shortcut: "Ctrl+C", scope: "surface", keepsFocus: true },
  { id: "paste", label: "Paste", shortcut: "Ctrl+V", scope: "surface", keepsFocus: true },
  { id: "deleteSelection", label: "Delete", shortcut: "Del", scope: "surface", keepsFocus: true },
  { id: "clearFormatting", label: "Clear formatting", keepsFocus: true },
  { id: "find", label: "Find…", shortcut: "Ctrl+F", scope: "editor", anyModifiers: LOOSE, icon: "find", title: "Find (Ctrl+F)" },
  { id: "findNext", label: "Find next", shortcut: "F3", scope: "editor", anyModifiers: ["Ctrl", "Alt"] },
  { id: "findPrevious", label: "Find previous", shortcut: "Shift+F3", scope: "editor", anyModifiers: ["Ctrl", "Alt"] },
  { id: "replace", label: "Replace…", shortcut: "Ctrl+H", scope: "editor", anyModifiers: LOOSE, icon: "replace", title: "Replace (Ctrl+H)" },
  { id: "goToLine", label: "Go To…", shortcut: "Ctrl+G", scope: "editor", anyModifiers: LOOSE, icon: "goto", title: "Go To (Ctrl+G)" },
  {
    id: "dateTime",
    label: "Time/Date",
    shortcut: "F5",
    scope: "editor",
    anyModifiers: ["Ctrl", "Shift", "Alt"],
    icon: "clock",
    title: "Insert date and time (F5)",
  },
  { id: "selectAll", label: "Select all", shortcut: "Ctrl+A", scope: "surface", keepsFocus: true },
  { id: "spellingSettings", label: "Spelling settings…" },
];

const HEADINGS = ([1, 2, 3, 4, 5, 6] as const).map(
  (level): ActionSpec<EditorKeyId> => ({
    id: `heading${level}`,
    label: `Heading ${level}`,
    shortcut: `Ctrl+${level}`,
    scope: "editor",
    inSurface: true,
    stop: true,
  }),
);

const EDITOR_KEYS: readonly ActionSpec<EditorKeyId>[] = [
  { id: "bold", label: "Bold", shortcut: "Ctrl+B", scope: "surface" },
  { id: "italic", label: "Italic", shortcut: "Ctrl+I", scope: "surface" },
  { id: "strike", label: "Strikethrough", shortcut: "Ctrl+Shift+X", scope: "editor", inSurface: true, stop: true },
  { id: "codeBlock", label: "Code block", shortcut: "Ctrl+Shift+C", scope: "editor", inSurface: true, stop: true },
  ...HEADINGS,
  { id: "link", label: "Link", shortcut: "Ctrl+K", scope: "editor", anyModifiers: LOOSE, notInLinkDialog: true },
];

/** Every action of the page that a menu shows or a key runs. */
export const PAGE_ACTIONS = new ActionTable<PageActionId>([...FILE, ...EDIT, ...EDITOR_KEYS]);

/** The File menu's entries in order; the named slots hold its submenus and separator. */
export const FILE_MENU = [
  "newTab",
  "newWindow",
  "open",
  "recentFiles",
  "save",
  "saveAs",
  "saveAll",
  "pageSetup",
  "print",
  "separator",
  "closeTab",
  "closeAllTabs",
  "closeWindow",
  "exit",
  "mergeAllTabs",
  "importNotepad",
] as const;

export const FILE_ACTIONS = FILE.map((spec) => spec.id);
export const EDIT_ACTIONS = EDIT.map((spec) => spec.id);
