import type { ReactNode } from "react";
import { closeOpenMenus } from "../../menus/closeOpenMenus";
import type { WindowSummary } from "../../host/types";
import { Icon } from "../Icon";

export interface WindowSubmenuProps {
  summary: ReactNode;
  /** Every window but this one, by number. */
  others: readonly WindowSummary[];
  disabled: boolean;
  choose: (label: string) => void;
}

/** "Merge All Tabs To" and "Move tab to": one entry per other window. */
export function WindowSubmenu({ summary, others, disabled, choose }: WindowSubmenuProps) {
  return (
    <details className="window-submenu">
      <summary>{summary}</summary>
      <div className="submenu-items" role="menu">
        {others.length === 0 ? (
          <p className="recent-empty">No other windows</p>
        ) : (
          others.map((w) => (
            <button
              key={w.label}
              type="button"
              role="menuitem"
              title={`Window ${w.number}`}
              disabled={disabled}
              onClick={() => {
                closeOpenMenus();
                choose(w.label);
              }}
            >
              <Icon name="window" />#{w.number}
            </button>
          ))
        )}
      </div>
    </details>
  );
}

/** The windows of the list other than `label`, by number. */
export function otherWindows(windows: readonly WindowSummary[], label: string): WindowSummary[] {
  return windows.filter((w) => w.label !== label).sort((a, b) => a.number - b.number);
}
