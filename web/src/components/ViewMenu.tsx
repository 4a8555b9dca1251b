import { useState, type ReactNode } from "react";
import type {
  Appearance,
  ThemeChoice,
} from "../appearance/normalizeAppearance";
import {
  ZOOM_MAX,
  ZOOM_MIN,
  ZOOM_RESET,
  zoomIn,
  zoomOut,
} from "../appearance/zoom";
import { closeOpenMenus } from "../menus/closeOpenMenus";
import { AboutDialog } from "./AboutDialog";

export interface ViewMenuProps {
  value: Appearance;
  change: (patch: Partial<Appearance>) => void;
  openFont: () => void;
}

const THEMES: readonly [ThemeChoice, string][] = [
  ["system", "Use system theme"],
  ["light", "Light"],
  ["dark", "Dark"],
];

type Toggle = "wordWrap" | "lineNumbers" | "statusBar";

const TOGGLES: readonly [Toggle, string][] = [
  ["wordWrap", "Word wrap"],
  ["lineNumbers", "Line numbers"],
  ["statusBar", "Status bar"],
];

function Check({ on }: { on: boolean }) {
  return (
    <span className="menu-check" aria-hidden="true">
      {on ? "✓" : ""}
    </span>
  );
}

function Hint({ children }: { children: ReactNode }) {
  return <kbd>{children}</kbd>;
}

export function ViewMenu({ value, change, openFont }: ViewMenuProps) {
  const [aboutOpen, setAboutOpen] = useState(false);

  // Every entry closes the menus before it acts.
  const patch = (update: Partial<Appearance>) => {
    closeOpenMenus();
    change(update);
  };

  return (
    <>
      <details className="view-menu" name="quorvane-menu">
        <summary title="Appearance and document view">View</summary>
        <div className="view-menu-items" role="menu">
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              closeOpenMenus();
              openFont();
            }}
          >
            Font…
          </button>
          <hr />
          <div className="menu-label">Theme</div>
          {THEMES.map(([theme, text]) => (
            <button
              key={theme}
              type="button"
              role="menuitemradio"
              aria-label={text}
              aria-checked={value.theme === theme}
              onClick={() => patch({ theme })}
            >
              <Check on={value.theme === theme} />
              {text}
            </button>
          ))}
          <hr />
          <details className="window-submenu">
            <summary>Zoom</summary>
            <div className="submenu-items" role="menu">
              <button
                type="button"
                role="menuitem"
                disabled={value.zoom >= ZOOM_MAX}
                onClick={() => patch({ zoom: zoomIn(value.zoom) })}
              >
                Zoom in<Hint>Ctrl++</Hint>
              </button>
              <button
                type="button"
                role="menuitem"
                disabled={value.zoom <= ZOOM_MIN}
                onClick={() => patch({ zoom: zoomOut(value.zoom) })}
              >
                Zoom out<Hint>Ctrl+−</Hint>
              </button>
              <button
                type="button"
                role="menuitem"
                onClick={() => patch({ zoom: ZOOM_RESET })}
              >
                Reset zoom<Hint>Ctrl+0</Hint>
              </button>
            </div>
          </details>
          <hr />
          {TOGGLES.map(([key, text]) => (
            <button
              key={key}
              type="button"
              role="menuitemcheckbox"
              aria-label={text}
              aria-checked={value[key]}
              onClick={() => patch({ [key]: !value[key] })}
            >
              <Check on={value[key]} />
              {text}
            </button>
          ))}
          <hr />
          <button
            type="button"
            role="menuitemcheckbox"
            aria-checked={value.outlineVisible}
            onClick={() => patch({ outlineVisible: !value.outlineVisible })}
          >
            Table of Content
          </button>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              closeOpenMenus();
              setAboutOpen(true);
            }}
          >
            About…
          </button>
        </div>
      </details>
      {aboutOpen && <AboutDialog close={() => setAboutOpen(false)} />}
    </>
  );
}
