import { useEffect, useRef, type ReactNode } from "react";
import type { Point, Session, WindowSummary } from "../../host/types";
import { Icon } from "../Icon";
import { TitlebarIcon } from "../titlebar/TitlebarIcon";
import { WindowControls } from "../titlebar/WindowControls";
import { DocumentTab } from "./DocumentTab";
import { useTabDrag } from "./useTabDrag";
import { useTabOverflow } from "./useTabOverflow";

const SCROLL_STEP = 240;

export interface TabStripProps {
  label: string;
  session: Session;
  windows: readonly WindowSummary[];
  /** New tabs are possible: ready and not busy. */
  canAddTab: boolean;
  activate: (id: string) => void;
  newTab: () => void;
  requestClose: (id: string) => void;
  /** The tab's context menu at the pointer, page pixels. */
  openMenu: (id: string, x: number, y: number) => void;
  /** Shows a failure in the workspace's message line. */
  report: (failure: unknown) => void;
  /** The all-tabs button and its switcher. */
  navigator?: ReactNode;
  /** Busy or closing: no drag starts or lands. */
  blocked: boolean;
  reorder: (id: string, before: string | null) => void;
  moveToNewWindow: (id: string, position: Point) => void;
  hideMenu: () => void;
}

/** The window's title bar: its number among several windows, the tabs and the new-tab button. */
export function TabStrip(props: TabStripProps) {
  const { label, session, windows } = props;
  const list = useRef<HTMLDivElement>(null);
  const tabsKey = session.documents.map((d) => d.id).join("\n");
  const overflow = useTabOverflow(list, tabsKey);
  const number = windows.find((w) => w.label === label)?.number;
  const drag = useTabDrag(list, {
    label,
    documents: session.documents,
    blocked: props.blocked,
    reorder: props.reorder,
    moveToNewWindow: props.moveToNewWindow,
    hideMenu: props.hideMenu,
    report: props.report,
  });

  const scrolling = overflow.left || overflow.right;
  // Only a new active tab or the strip starting to overflow brings the active tab into view:
  // the user's own scrolling changes which side overflows, and must not be undone.
  useEffect(() => {
    const active = list.current?.querySelector(".document-tab.active");
    active?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [session.activeId, scrolling]);

  const scroll = (step: number) =>
    list.current?.scrollBy?.({ left: step, behavior: "smooth" });

  return (
    <header
      className="quorvane-tabs"
      data-kesti-drag-region=""
      {...drag.strip}
    >
      <TitlebarIcon report={props.report} />
      {windows.length > 1 && number !== undefined && (
        <span
          className="window-number"
          title={`Window ${number}`}
          aria-label={`Window ${number}`}
        >
          #{number}
        </span>
      )}
      {scrolling && (
        <button
          type="button"
          className="tab-scroll"
          aria-label="Scroll tabs left"
          title="Scroll tabs left"
          disabled={!overflow.left}
          onClick={() => scroll(-SCROLL_STEP)}
        >
          ‹
        </button>
      )}
      <div ref={list} role="tablist" aria-label="Documents">
        {session.documents.map((document) => (
          <DocumentTab
            key={document.id}
            document={document}
            active={document.id === session.activeId}
            {...drag.tab(document)}
            activate={() => props.activate(document.id)}
            requestClose={() => props.requestClose(document.id)}
            openMenu={(x, y) => props.openMenu(document.id, x, y)}
          />
        ))}
      </div>
      {scrolling && (
        <button
          type="button"
          className="tab-scroll"
          aria-label="Scroll tabs right"
          title="Scroll tabs right"
          disabled={!overflow.right}
          onClick={() => scroll(SCROLL_STEP)}
        >
          ›
        </button>
      )}
      <button
        type="button"
        className="new-tab"
        aria-label="New tab"
        title="New tab (Ctrl+N)"
        disabled={!props.canAddTab}
        onClick={props.newTab}
      >
        <Icon name="plus" />
      </button>
      <div className="titlebar-drag-space" data-kesti-drag-region="" />
      {drag.marker !== null && <div className="tab-insertion-marker" style={{ left: drag.marker.x }} />}
      {props.navigator}
      <WindowControls report={props.report} />
    </header>
  );
}
