import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { baseName } from "../../workspace/sessionModel";
import { Icon } from "../Icon";

export interface RecentFilesMenuProps {
  recent: readonly string[];
  busy: boolean;
  open: (path: string) => void;
  clear: () => void;
}

/** The File menu's recent files, most recently opened first. */
export function RecentFilesMenu({ recent, busy, open, clear }: RecentFilesMenuProps) {
  const choose = (run: () => void) => () => {
    closeOpenMenus();
    run();
  };
  return (
    <details className="window-submenu">
      <summary>Recent Files</summary>
      <div className="submenu-items" role="menu">
        {recent.length === 0 ? (
          <p className="recent-empty">No recent files</p>
        ) : (
          // A div of buttons, so that the same entries also make a native menu.
          <div className="recent-list">
            {recent.map((path) => (
              <button
                key={path}
                type="button"
                role="menuitem"
                title={path}
                disabled={busy}
                onClick={choose(() => open(path))}
              >
                {baseName(path)}
              </button>
            ))}
          </div>
        )}
        <hr />
        <button
          type="button"
          role="menuitem"
          title="Clear recent history"
          disabled={recent.length === 0 || busy}
          onClick={choose(clear)}
        >
          <Icon name="trash" />
          Clear history
        </button>
      </div>
    </details>
  );
}
