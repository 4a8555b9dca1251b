import { useEffect, useLayoutEffect, useRef } from "react";
import type { WindowSummary } from "../../host/types";
import type { ShowNativeMenu } from "../../menus/menuBehaviour";
import { Icon } from "../Icon";
import { otherWindows, WindowSubmenu } from "./WindowSubmenu";

export interface TabContextMenuProps {
  x: number;
  y: number;
  host: boolean;
  label: string;
  windows: readonly WindowSummary[];
  /** The tab's spelling: its own switch, else the appearance's. */
  spelling: boolean;
  hasOverride: boolean;
  setSpelling: (value: boolean | undefined) => void;
  moveToNewWindow: () => void;
  moveTo: (label: string) => void;
  closeTab: () => void;
  close: () => void;
  /** With the host: shows the menu natively when it would run past the window's bottom. */
  showNative?: ShowNativeMenu;
  report: (failure: unknown) => void;
}

const NATIVE_MARGIN = 8;

/** The menu of one tab, at the pointer; closes on a press outside it and on Escape. */
export function TabContextMenu(props: TabContextMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const { close, showNative, report, x, y } = props;
  const native = useRef(false);
  useLayoutEffect(() => {
    const element = menu.current;
    if (!showNative || element === null || native.current) return;
    if (y + element.scrollHeight + NATIVE_MARGIN <= window.innerHeight) return;
    native.current = true;
    element.style.visibility = "hidden";
    showNative(element, x, y).catch(report).finally(close);
  }, [showNative, report, close, x, y]);
  useEffect(() => {
    const pressed = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) close();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("pointerdown", pressed, true);
    window.addEventListener("keydown", key);
    return () => {
      window.removeEventListener("pointerdown", pressed, true);
      window.removeEventListener("keydown", key);
    };
  }, [close]);

  const then = (run: () => void) => () => {
    run();
    close();
  };
  return (
    <div
      ref={menu}
      className="tab-context-menu"
      role="menu"
      style={{ left: Math.max(4, props.x), top: props.y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={props.spelling}
        onClick={then(() => props.setSpelling(!props.spelling))}
      >
        <Icon name="spell" />
        {props.spelling ? "Spellcheck this document ✓" : "Spellcheck this document"}
      </button>
      {props.hasOverride && (
        <button type="button" role="menuitem" onClick={then(() => props.setSpelling(undefined))}>
          <Icon name="spell" />
          Use global spelling setting
        </button>
      )}
      <button type="button" role="menuitem" disabled={!props.host} onClick={props.moveToNewWindow}>
        <Icon name="window" />
        Move to new window
      </button>
      <WindowSubmenu
        summary={
          <>
            <Icon name="window" />
            Move tab to
          </>
        }
        others={otherWindows(props.windows, props.label)}
        disabled={false}
        choose={props.moveTo}
      />
      <button type="button" role="menuitem" onClick={then(props.closeTab)}>
        <Icon name="close" />
        Close tab
      </button>
    </div>
  );
}
