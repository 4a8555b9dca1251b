import { closeOpenMenus } from "../../menus/closeOpenMenus";
import type { WindowSummary } from "../../host/types";
import { Icon, type IconName } from "../Icon";
import { RecentFilesMenu } from "./RecentFilesMenu";
import { otherWindows, WindowSubmenu } from "./WindowSubmenu";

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
  newWindow: () => void;
  closeTab: () => void;
  closeAllTabs: () => void;
  closeWindow: () => void;
  exit: () => void;
  mergeInto: (label: string) => void;
  importNotepad: () => void;
}

export interface FileMenuProps {
  ready: boolean;
  busy: boolean;
  closing: boolean;
  /** The page runs inside the desktop host. */
  host: boolean;
  label: string;
  windows: readonly WindowSummary[];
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
export function FileMenu({ ready, busy, closing, host, label, windows, recent, actions }: FileMenuProps) {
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
          text="New window"
          shortcut="Ctrl+Shift+N"
          icon="window"
          title="New window (Ctrl+Shift+N)"
          disabled={!host || busy || closing}
          run={actions.newWindow}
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
        <hr />
        <Item text="Close tab" shortcut="Ctrl+W" disabled={unavailable} run={actions.closeTab} />
        <Item text="Close All Tabs" icon="close" disabled={unavailable} run={actions.closeAllTabs} />
        <Item text="Close window" shortcut="Ctrl+Shift+W" disabled={!host || busy} run={actions.closeWindow} />
        <Item text="Exit" disabled={!host || busy} run={actions.exit} />
        <WindowSubmenu
          summary="Merge All Tabs To"
          others={otherWindows(windows, label)}
          disabled={busy || closing}
          choose={actions.mergeInto}
        />
        <Item
          text="Import from Notepad…"
          disabled={!host || unavailable}
          run={actions.importNotepad}
        />
      </div>
    </details>
  );
}
