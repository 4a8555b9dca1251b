import type { ActionBinding, PageAction } from "../../actions/actionTable";
import { FILE_MENU, PAGE_ACTIONS, type FileActionId } from "../../actions/pageActions";
import { closeOpenMenus } from "../../menus/closeOpenMenus";
import type { WindowSummary } from "../../host/types";
import { Icon } from "../Icon";
import { RecentFilesMenu } from "./RecentFilesMenu";
import { otherWindows, WindowSubmenu } from "./WindowSubmenu";

export interface FileMenuProps {
  /** The File actions' state and effect, from the window. */
  actions: Readonly<Record<FileActionId, ActionBinding>>;
  busy: boolean;
  closing: boolean;
  label: string;
  windows: readonly WindowSummary[];
  recent: readonly string[];
  openRecent: (path: string) => void;
  clearRecent: () => void;
  mergeInto: (label: string) => void;
}

// Every entry closes the menu before it acts.
function Item({ action }: { action: PageAction }) {
  const { run } = action;
  return (
    <button
      type="button"
      role="menuitem"
      aria-label={action.ariaLabel}
      title={action.title}
      disabled={!action.enabled}
      onClick={() => {
        closeOpenMenus();
        run();
      }}
    >
      {action.icon && <Icon name={action.icon} />}
      {action.label}
      {action.shortcut && <kbd>{action.shortcut}</kbd>}
    </button>
  );
}

/** The window's File menu, from the page's action table; the active tab's editor shows it first in its menu bar. */
export function FileMenu(props: FileMenuProps) {
  const { actions, busy, closing } = props;
  return (
    <details className="file-menu" name="quorvane-menu">
      <summary title="File commands">File</summary>
      <div className="file-menu-items" role="menu">
        {FILE_MENU.map((entry) => {
          switch (entry) {
            case "recentFiles":
              return (
                <RecentFilesMenu
                  key={entry}
                  recent={props.recent}
                  busy={busy}
                  open={props.openRecent}
                  clear={props.clearRecent}
                />
              );
            case "separator":
              return <hr key={entry} />;
            case "mergeAllTabs":
              return (
                <WindowSubmenu
                  key={entry}
                  summary="Merge All Tabs To"
                  others={otherWindows(props.windows, props.label)}
                  disabled={busy || closing}
                  choose={props.mergeInto}
                />
              );
            default:
              return <Item key={entry} action={{ ...PAGE_ACTIONS.spec(entry), ...actions[entry] }} />;
          }
        })}
      </div>
    </details>
  );
}
