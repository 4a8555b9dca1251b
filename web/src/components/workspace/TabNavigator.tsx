import { Fragment, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { Session, WindowSummary } from "../../host/types";
import { activeIndex, navigatorItems, stepIndex, type NavigatorItem } from "../../workspace/tabNavigator";
import { isTabKey } from "../../menus/menuKeys";
import { Icon } from "../Icon";

export interface TabNavigatorProps {
  label: string;
  session: Session;
  windows: readonly WindowSummary[];
  /** Not ready, busy or closing. */
  disabled: boolean;
  dialogOpen: () => boolean;
  choose: (item: NavigatorItem) => void;
  closeTab: (item: NavigatorItem) => void;
  closeAll: () => void;
}

interface Open {
  mode: "menu" | "cycle";
  items: NavigatorItem[];
  index: number;
}

/** The all-tabs button with its list of every window's tabs, and the Ctrl+Tab switcher. */
export function TabNavigator(props: TabNavigatorProps) {
  const [open, setOpen] = useState<Open | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const latest = useRef({ props, open });
  latest.current = { props, open };

  const items = () => navigatorItems(latest.current.props.windows, latest.current.props.label, latest.current.props.session);
  const choose = (item: NavigatorItem | undefined) => {
    setOpen(null);
    const { label, session } = latest.current.props;
    if (item === undefined || (item.label === label && item.id === session.activeId)) return;
    latest.current.props.choose(item);
  };

  // Menu mode follows the window list and the session; the index stays.
  const { windows, session, label } = props;
  useEffect(() => {
    setOpen((current) =>
      current?.mode === "menu" ? { ...current, items: navigatorItems(windows, label, session) } : current,
    );
  }, [windows, session, label]);

  useEffect(() => {
    const keyDown = (event: KeyboardEvent) => {
      const { props: current, open: shown } = latest.current;
      if (event.key === "Escape" && shown) {
        event.preventDefault();
        event.stopPropagation();
        setOpen(null);
        return;
      }
      if (!isTabKey(event)) return;
      const ctrl = event.ctrlKey || event.metaKey;
      if (!(ctrl || shown?.mode === "cycle") || current.disabled || current.dialogOpen()) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (shown?.mode === "cycle") {
        setOpen({ ...shown, index: stepIndex(shown.index, shown.items.length, event.shiftKey) });
        return;
      }
      const list = items();
      if (list.length === 0) return;
      const from = activeIndex(list, current.label, current.session.activeId);
      setOpen({ mode: "cycle", items: list, index: stepIndex(from < 0 ? 0 : from, list.length, event.shiftKey) });
    };
    const keyUp = (event: KeyboardEvent) => {
      const shown = latest.current.open;
      if (event.key === "Control" && shown?.mode === "cycle") choose(shown.items[shown.index]);
    };
    const pressed = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!latest.current.open || panel.current?.contains(target) || button.current?.contains(target)) return;
      setOpen(null);
    };
    const blurred = () => setOpen(null);
    window.addEventListener("keydown", keyDown, true);
    window.addEventListener("keyup", keyUp, true);
    window.addEventListener("pointerdown", pressed, true);
    window.addEventListener("blur", blurred);
    return () => {
      window.removeEventListener("keydown", keyDown, true);
      window.removeEventListener("keyup", keyUp, true);
      window.removeEventListener("pointerdown", pressed, true);
      window.removeEventListener("blur", blurred);
    };
  }, []);

  // In cycle mode the row at the index takes the focus and is kept in view.
  useEffect(() => {
    if (open?.mode !== "cycle") return;
    const row = panel.current?.querySelector<HTMLElement>('[data-focused="true"]');
    row?.focus({ preventScroll: true });
    row?.scrollIntoView?.({ block: "nearest" });
  }, [open]);

  const toggle = () => {
    if (open) {
      setOpen(null);
      return;
    }
    const list = items();
    setOpen({ mode: "menu", items: list, index: activeIndex(list, props.label, props.session.activeId) });
  };

  const several = open !== null && new Set(open.items.map((item) => item.label)).size > 1;
  return (
    <>
      <button
        ref={button}
        type="button"
        className="all-tabs-button"
        title="All tabs (Ctrl+Tab)"
        aria-label="All windows and tabs"
        aria-expanded={open !== null}
        disabled={props.disabled}
        onClick={toggle}
      >
        <Icon name="tabs" />
      </button>
      {open &&
        createPortal(
          <div
            ref={panel}
            className={`tab-navigator ${open.mode}`}
            role="dialog"
            aria-label={open.mode === "cycle" ? "Switch tabs — release Ctrl to activate" : "All windows and tabs"}
          >
            {open.items.map((item, index) => {
              const heading = several && (index === 0 || open.items[index - 1]!.label !== item.label);
              const focused = index === open.index;
              const current = item.label === props.label && item.id === props.session.activeId;
              return (
                <Fragment key={`${item.label}\n${item.id}`}>
                  {heading && <div className="tab-navigator-window">Window #{item.number}</div>}
                  <div className="tab-navigator-row">
                    <button
                      type="button"
                      data-focused={focused}
                      className={[current && "current", focused && "focused"].filter(Boolean).join(" ")}
                      onClick={() => choose(item)}
                    >
                      {item.name}
                    </button>
                    {open.mode === "menu" && (
                      <button
                        type="button"
                        className="chooser-close"
                        aria-label={`Close ${item.name} in window ${item.number}`}
                        title="Close tab"
                        onClick={() => {
                          setOpen(null);
                          props.closeTab(item);
                        }}
                      >
                        <Icon name="close" />
                      </button>
                    )}
                  </div>
                </Fragment>
              );
            })}
            {open.mode === "cycle" ? (
              <p className="tab-navigator-note">Release Ctrl to switch · Esc to cancel</p>
            ) : (
              <button
                type="button"
                className="close-all-tabs"
                onClick={() => {
                  setOpen(null);
                  props.closeAll();
                }}
              >
                Close All Tabs
              </button>
            )}
          </div>,
          document.body,
        )}
    </>
  );
}
