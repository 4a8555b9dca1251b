import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { Icon, type IconName } from "../Icon";
import { keepFocus } from "./keepFocus";

export type LineEndingChoice = "CRLF" | "LF";

/** What the Edit menu's entries do. */
export interface EditCommands {
  undo: () => void;
  redo: () => void;
  cut: () => void;
  copy: () => void;
  paste: () => void;
  deleteSelection: () => void;
  clearFormatting: () => void;
  selectAll: () => void;
  dateTime: () => void;
  find: () => void;
  findNext: () => void;
  findPrevious: () => void;
  replace: () => void;
  goToLine: () => void;
}

export interface EditMenuProps {
  ready: boolean;
  commands: EditCommands;
  lineEnding: string;
  onLineEndingChange: (lineEnding: LineEndingChoice) => void;
  spellcheck: boolean;
  onSpellcheckChange: (on: boolean) => void;
  openSpellingSettings?: () => void;
}

interface Entry {
  text: string;
  command: keyof EditCommands;
  icon?: IconName;
  hint?: string;
  title?: string;
  /** Pressing it leaves the focus and the selection in the editing surface. */
  keepsFocus?: boolean;
}

const EDITING: readonly Entry[] = [
  {
    text: "Undo",
    command: "undo",
    icon: "undo",
    hint: "Ctrl+Z",
    title: "Undo (Ctrl+Z)",
    keepsFocus: true,
  },
  {
    text: "Redo",
    command: "redo",
    icon: "redo",
    hint: "Ctrl+Y",
    title: "Redo (Ctrl+Y)",
    keepsFocus: true,
  },
];
const CLIPBOARD: readonly Entry[] = [
  { text: "Cut", command: "cut", hint: "Ctrl+X", keepsFocus: true },
  { text: "Copy", command: "copy", hint: "Ctrl+C", keepsFocus: true },
  { text: "Paste", command: "paste", hint: "Ctrl+V", keepsFocus: true },
  { text: "Delete", command: "deleteSelection", hint: "Del", keepsFocus: true },
];
const SEARCH: readonly Entry[] = [
  {
    text: "Find…",
    command: "find",
    icon: "find",
    hint: "Ctrl+F",
    title: "Find (Ctrl+F)",
  },
  { text: "Find next", command: "findNext", hint: "F3" },
  { text: "Find previous", command: "findPrevious", hint: "Shift+F3" },
  {
    text: "Replace…",
    command: "replace",
    icon: "replace",
    hint: "Ctrl+H",
    title: "Replace (Ctrl+H)",
  },
  {
    text: "Go To…",
    command: "goToLine",
    icon: "goto",
    hint: "Ctrl+G",
    title: "Go To (Ctrl+G)",
  },
  {
    text: "Time/Date",
    command: "dateTime",
    icon: "clock",
    hint: "F5",
    title: "Insert date and time (F5)",
  },
  {
    text: "Select all",
    command: "selectAll",
    hint: "Ctrl+A",
    keepsFocus: true,
  },
];

function entries(
  list: readonly Entry[],
  commands: EditCommands,
  ready: boolean,
) {
  return list.map((entry) => {
    return (
      <button
        key={entry.command}
        type="button"
        role="menuitem"
        title={entry.title}
        disabled={!ready}
        onMouseDown={entry.keepsFocus ? keepFocus : undefined}
        onClick={commands[entry.command]}
      >
        {entry.icon && <Icon name={entry.icon} />}
        {entry.text}
        {entry.hint && <kbd>{entry.hint}</kbd>}
      </button>
    );
  });
}

function checked(on: boolean, text: string): string {
  return on ? `✓ ${text}` : text;
}

const LINE_ENDINGS: readonly [LineEndingChoice, string][] = [
  ["CRLF", "Windows (CRLF)"],
  ["LF", "Unix (LF)"],
];

export function EditMenu({
  ready,
  commands,
  lineEnding,
  onLineEndingChange,
  spellcheck,
  onSpellcheckChange,
  openSpellingSettings,
}: EditMenuProps) {
  return (
    <details className="edit-menu" name="quorvane-menu">
      <summary title="Editing and search commands">Edit</summary>
      <div className="edit-menu-items" role="menu">
        {entries(EDITING, commands, ready)}
        <hr />
        {entries(CLIPBOARD, commands, ready)}
        <hr />
        <button
          type="button"
          role="menuitem"
          disabled={!ready}
          onMouseDown={keepFocus}
          onClick={commands.clearFormatting}
        >
          Clear formatting
        </button>
        <details className="window-submenu">
          <summary>Line endings</summary>
          <div className="submenu-items" role="menu">
            {LINE_ENDINGS.map(([value, text]) => (
              <button
                key={value}
                type="button"
                role="menuitemradio"
                aria-checked={lineEnding === value}
                onClick={() => {
                  closeOpenMenus();
                  onLineEndingChange(value);
                }}
              >
                {checked(lineEnding === value, text)}
              </button>
            ))}
          </div>
        </details>
        <hr />
        {entries(SEARCH, commands, ready)}
        <hr />
        <button
          type="button"
          role="menuitemcheckbox"
          aria-label="Check spelling globally"
          aria-checked={spellcheck}
          onClick={() => {
            closeOpenMenus();
            onSpellcheckChange(!spellcheck);
          }}
        >
          {checked(spellcheck, "Check spelling")}
        </button>
        <button
          type="button"
          role="menuitem"
          disabled={openSpellingSettings === undefined}
          onClick={() => {
            closeOpenMenus();
            openSpellingSettings?.();
          }}
        >
          Spelling settings…
        </button>
      </div>
    </details>
  );
}
