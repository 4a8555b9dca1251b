import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type DragEvent, type ReactNode } from "react";
import { isModified } from "../../host/documents";
import { inHost } from "../../host/shell";
import type { Point, Session, WindowSummary } from "../../host/types";
import {
  edgeScroll,
  PointerTabDrag,
  readTabDrag,
  stripInsertion,
  TAB_DRAG_TYPE,
  type InsertionPoint,
} from "../../workspace/tabDrag";
import { DESKTOP_ONLY_MOVE } from "../../workspace/windowFlows";
import { Icon } from "../Icon";
import { TitlebarIcon } from "../titlebar/TitlebarIcon";
import { WindowControls } from "../titlebar/WindowControls";
import { DocumentTab } from "./DocumentTab";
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
  const latest = useRef(props);
  latest.current = props;

  const scrollList = (x: number) => {
    const element = list.current;
    if (element === null) return;
    const box = element.getBoundingClientRect();
    element.scrollLeft += edgeScroll(box.left, box.right, x);
  };

  // With the host: the pointer drag, whose preview the host draws over every window.
  const drag = useMemo(
    () =>
      new PointerTabDrag({
        label: () => latest.current.label,
        blocked: () => latest.current.blocked,
        tabName: (id) => latest.current.session.documents.find((d) => d.id === id)?.name,
        dark: () => document.documentElement.dataset.theme === "dark",
        insertion: stripInsertion,
        edgeScroll: scrollList,
        reorder: (id, before) => latest.current.reorder(id, before),
        moveToNewWindow: (id, position) => latest.current.moveToNewWindow(id, position),
        report: (failure) => latest.current.report(failure),
      }),
    [],
  );
  const pointerView = useSyncExternalStore(drag.subscribe, () => drag.view);
  const capture = useRef<(() => void) | null>(null);

  // Without the host: the browser's drag and drop, within this strip only.
  const [htmlDragged, setHtmlDragged] = useState<string | null>(null);
  const [htmlMarker, setHtmlMarker] = useState<InsertionPoint | null>(null);
  const htmlDrag = useRef({ dragged: null as string | null, handled: false, escaped: false });

  useEffect(() => {
    const keyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      drag.escape();
      htmlDrag.current.escaped = true;
      setHtmlMarker(null);
    };
    const move = (event: PointerEvent) => {
      if (drag.pointerMove(event.clientX, event.clientY)) capture.current?.();
    };
    const up = () => {
      capture.current = null;
      void drag.pointerUp();
    };
    const cancel = () => {
      capture.current = null;
      drag.pointerCancel();
    };
    window.addEventListener("keydown", keyDown, true);
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    return () => {
      window.removeEventListener("keydown", keyDown, true);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", cancel);
      drag.pointerCancel();
    };
  }, [drag]);

  const acceptsDrag = (event: DragEvent) =>
    event.dataTransfer?.types.includes(TAB_DRAG_TYPE) === true &&
    !latest.current.blocked &&
    !(event.target instanceof Element && event.target.closest(".window-controls"));
  const dragOver = (event: DragEvent) => {
    if (!acceptsDrag(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    scrollList(event.clientX);
    setHtmlMarker(stripInsertion(event.clientX, htmlDrag.current.dragged));
  };
  const dragged = pointerView.dragged ?? htmlDragged;
  const marker = pointerView.marker ?? htmlMarker;
  const host = inHost();

  useEffect(() => {
    const active = list.current?.querySelector(".document-tab.active");
    active?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [session.activeId, overflow.left, overflow.right]);

  const scroll = (step: number) =>
    list.current?.scrollBy?.({ left: step, behavior: "smooth" });
  const scrolling = overflow.left || overflow.right;

  return (
    <header
      className="quorvane-tabs"
      data-kesti-drag-region=""
      onDragEnter={dragOver}
      onDragOver={dragOver}
      onDragLeave={(event) => {
        const into = event.relatedTarget;
        if (!(into instanceof Node && event.currentTarget.contains(into))) setHtmlMarker(null);
      }}
      onDrop={(event) => {
        if (!acceptsDrag(event)) return;
        const data = readTabDrag(event.dataTransfer.getData(TAB_DRAG_TYPE));
        if (data === null) return;
        event.preventDefault();
        event.stopPropagation();
        htmlDrag.current.handled = true;
        setHtmlMarker(null);
        if (data.window === label) props.reorder(data.id, stripInsertion(event.clientX, data.id).before);
      }}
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
            dragging={document.id === dragged}
            draggable={!host && !props.blocked}
            swallowClick={() => drag.swallowsClick()}
            onPointerDown={(event) => {
              if (!host || event.button !== 0) return;
              if (event.target instanceof Element && event.target.closest(".close-tab")) return;
              const element = event.currentTarget;
              const pointer = event.pointerId;
              capture.current = () => {
                try {
                  element.setPointerCapture(pointer);
                } catch {
                  // The pointer may be gone already; the release still reaches the window.
                }
              };
              drag.pointerDown(document.id, event.clientX, event.clientY);
            }}
            onDragStart={(event) => {
              htmlDrag.current = { dragged: document.id, handled: false, escaped: false };
              setHtmlDragged(document.id);
              props.hideMenu();
              event.dataTransfer.effectAllowed = "move";
              event.dataTransfer.setData(TAB_DRAG_TYPE, JSON.stringify({ window: label, id: document.id }));
              const image = window.document.createElement("div");
              image.className = "tab-drag-image";
              image.textContent = isModified(document) ? `${document.name} ●` : document.name;
              window.document.body.append(image);
              event.dataTransfer.setDragImage(image, 18, 16);
              setTimeout(() => image.remove(), 0);
            }}
            onDragEnd={(event) => {
              const { handled, escaped } = htmlDrag.current;
              htmlDrag.current = { dragged: null, handled: false, escaped: false };
              setHtmlDragged(null);
              setHtmlMarker(null);
              // Let go outside the page: a new window is what the desktop app would make.
              const outside =
                event.clientX < 0 || event.clientY < 0 || event.clientX > window.innerWidth || event.clientY > window.innerHeight;
              if (!handled && !escaped && outside) props.report(DESKTOP_ONLY_MOVE);
            }}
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
      {marker !== null && <div className="tab-insertion-marker" style={{ left: marker.x }} />}
      {props.navigator}
      <WindowControls report={props.report} />
    </header>
  );
}
