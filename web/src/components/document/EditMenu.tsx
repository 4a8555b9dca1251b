import type { ActionBinding, PageAction } from "../../actions/actionTable";
import { PAGE_ACTIONS, type EditActionId } from "../../actions/pageActions";
import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { Icon } from "../Icon";
import { keepFocus } from "./keepFocus";

export type LineEndingChoice = "CRLF" | "LF";

/** What the editor's Edit entries do; spelling settings belong to the spelling dialog's owner. */
export type EditCommands = Record<Exclude<EditActionId, "spellingSettings">, () => void>;

export interface EditMenuProps {
  /** The Edit actions' state and effect, from the editor. */
  actions: Readonly<Record<EditActionId, ActionBinding>>;
  lineEnding: string;
  onLineEndingChange: (lineEnding: LineEndingChoice) => void;
  spellcheck: boolean;
  onSpellcheckChange: (on: boolean) => void;
}

const EDITING: readonly EditActionId[] = ["undo", "redo"];
const CLIPBOARD: readonly EditActionId[] = ["cut", "copy", "paste", "deleteSelection"];
const SEARCH: readonly EditActionId[] = ["find", "findNext", "findPrevious", "replace", "goToLine", "dateTime", "selectAll"];

function entries(ids: readonly EditActionId[], actions: EditMenuProps["actions"]) {
  return PAGE_ACTIONS.rows(ids, actions).map((entry) => entryButton(entry));
}

function entryButton(entry: PageAction) {
  return (
    <button
      key={entry.id}
      type="button"
      role="menuitem"
      title={entry.title}
      disabled={!entry.enabled}
      onMouseDown={entry.keepsFocus ? keepFocus : undefined}
      onClick={entry.run}
    >
      {entry.icon && <Icon name={entry.icon} />}
      {entry.label}
      {entry.shortcut && <kbd>{entry.shortcut}</kbd>}
    </button>
  );
}

function checked(on: boolean, text: string): string {
  return on ? `✓ ${text}` : text;
}

const LINE_ENDINGS: readonly [LineEndingChoice, string][] = [
  ["CRLF", "Windows (CRLF)"],
  ["LF", "Unix (LF)"],
];

/** The editor's Edit menu, from the page's action table. */
export function EditMenu({
  actions,
  lineEnding,
  onLineEndingChange,
  spellcheck,
  onSpellcheckChange,
}: EditMenuProps) {
  return (
    <details className="edit-menu" name="quorvane-menu">
      <summary title="Editing and search commands">Edit</summary>
      <div className="edit-menu-items" role="menu">
        {entries(EDITING, actions)}
        <hr />
        {entries(CLIPBOARD, actions)}
        <hr />
        {entries(["clearFormatting"], actions)}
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
        {entries(SEARCH, actions)}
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
        {entries(["spellingSettings"], actions)}
      </div>
    </details>
  );
}
