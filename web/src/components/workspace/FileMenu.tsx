import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { Icon, type IconName } from "../Icon";
import { RecentFilesMenu } from "./RecentFilesMenu";

export interface FileMenuActions {
  newTab: () => void;
  open: () => void;
  openRecent: (path: string) => void;
  save: () => void;
  saveAs: () => void;
  saveAll: () => void;
  pageSetup: () => void;
  print: () => void;
  clearRecent: () => void;
}

export interface FileMenuProps {
  ready: boolean;
  busy: boolean;
  recent: readonly string[];
  actions: FileMenuActions;
}

interface ItemProps {
  text: string;
  shortcut?: string;
  icon?: IconName;
  label?: string;
  title?: string;
  disabled: boolean;
  run: () => void;
}

// Every entry closes the menu before it acts.
function Item({ text, shortcut, icon, label, title, disabled, run }: ItemProps) {
  return (
    <button
      type="button"
      role="menuitem"
      aria-label={label}
      title={title}
      disabled={disabled}
      onClick={() => {
        closeOpenMenus();
        run();
      }}
    >
      {icon && <Icon name={icon} />}
      {text}
      {shortcut && <kbd>{shortcut}</kbd>}
    </button>
  );
}

/** The window's File menu; the active tab's editor shows it first in its menu bar. */
export function FileMenu({ ready, busy, recent, actions }: FileMenuProps) {
  const unavailable = !ready || busy;
  return (
    <details className="file-menu" name="quorvane-menu">
      <summary title="File commands">File</summary>
      <div className="file-menu-items" role="menu">
        <Item
          text="New tab"
          shortcut="Ctrl+N"
          icon="plus"
          label="New tab"
          title="New tab (Ctrl+N)"
          disabled={unavailable}
          run={actions.newTab}
        />
        <Item
          text="Open…"
          shortcut="Ctrl+O"
          icon="open"
          label="Open"
          title="Open (Ctrl+O)"
          disabled={unavailable}
          run={actions.open}
        />
        <RecentFilesMenu
          recent={recent}
          busy={busy}
          open={actions.openRecent}
          clear={actions.clearRecent}
        />
        <Item
          text="Save"
          shortcut="Ctrl+S"
          icon="save"
          label="Save"
          title="Save (Ctrl+S)"
          disabled={unavailable}
          run={actions.save}
        />
        <Item
          text="Save As…"
          shortcut="Ctrl+Shift+S"
          icon="saveAs"
          label="Save As"
          title="Save As (Ctrl+Shift+S)"
          disabled={unavailable}
          run={actions.saveAs}
        />
        <Item
          text="Save all"
          shortcut="Ctrl+Alt+S"
          disabled={unavailable}
          run={actions.saveAll}
        />
        <Item
          text="Page setup…"
          disabled={unavailable}
          run={actions.pageSetup}
        />
        <Item
          text="Print…"
          shortcut="Ctrl+P"
          icon="print"
          title="Print (Ctrl+P)"
          disabled={unavailable}
          run={actions.print}
        />
      </div>
    </details>
  );
}
