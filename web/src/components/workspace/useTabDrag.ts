import {
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type DragEvent,
  type HTMLAttributes,
  type PointerEvent as ReactPointerEvent,
  type RefObject,
} from "react";
import { isModified } from "../../host/documents";
import { inHost } from "../../host/shell";
import type { Document, Point } from "../../host/types";
import {
  edgeScroll,
  PointerTabDrag,
  readTabDrag,
  stripInsertion,
  TAB_DRAG_TYPE,
  type InsertionPoint,
} from "../../workspace/tabDrag";
import { DESKTOP_ONLY_MOVE } from "../../workspace/windowFlows";

export interface TabDragOptions {
  label: string;
  documents: readonly Document[];
  /** Busy or closing: no drag starts or lands. */
  blocked: boolean;
  reorder: (id: string, before: string | null) => void;
  moveToNewWindow: (id: string, position: Point) => void;
  hideMenu: () => void;
  report: (failure: unknown) => void;
}

/** What one tab takes from the drag. */
export interface TabDragProps {
  dragging: boolean;
  draggable: boolean;
  swallowClick: () => boolean;
  onPointerDown: (event: ReactPointerEvent<HTMLDivElement>) => void;
  onDragStart: (event: DragEvent<HTMLDivElement>) => void;
  onDragEnd: (event: DragEvent<HTMLDivElement>) => void;
}

export interface TabDrag {
  marker: InsertionPoint | null;
  /** The strip's handlers of the browser's drag and drop. */
  strip: Pick<HTMLAttributes<HTMLElement>, "onDragEnter" | "onDragOver" | "onDragLeave" | "onDrop">;
  tab: (document: Document) => TabDragProps;
}

/**
 * Dragging tabs in the strip. With the host the pointer drives the drag and the host draws
 * the preview and says where the tab landed; without it the browser's drag and drop
 * reorders within this strip only.
 */
export function useTabDrag(list: RefObject<HTMLElement | null>, options: TabDragOptions): TabDrag {
  const latest = useRef(options);
  latest.current = options;

  const scrollList = (x: number) => {
    const element = list.current;
    if (element === null) return;
    const box = element.getBoundingClientRect();
    element.scrollLeft += edgeScroll(box.left, box.right, x);
  };

  const drag = useMemo(
    () =>
      new PointerTabDrag({
        label: () => latest.current.label,
        blocked: () => latest.current.blocked,
        tabName: (id) => latest.current.documents.find((d) => d.id === id)?.name,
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

  const accepts = (event: DragEvent) =>
    event.dataTransfer?.types.includes(TAB_DRAG_TYPE) === true &&
    !latest.current.blocked &&
    !(event.target instanceof Element && event.target.closest(".window-controls"));
  const dragOver = (event: DragEvent) => {
    if (!accepts(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    scrollList(event.clientX);
    setHtmlMarker(stripInsertion(event.clientX, htmlDrag.current.dragged));
  };

  const host = inHost();
  const dragged = pointerView.dragged ?? htmlDragged;
  return {
    marker: pointerView.marker ?? htmlMarker,
    strip: {
      onDragEnter: dragOver,
      onDragOver: dragOver,
      onDragLeave: (event) => {
        const into = event.relatedTarget;
        if (!(into instanceof Node && event.currentTarget.contains(into))) setHtmlMarker(null);
      },
      onDrop: (event) => {
        if (!accepts(event)) return;
        const data = readTabDrag(event.dataTransfer.getData(TAB_DRAG_TYPE));
        if (data === null) return;
        event.preventDefault();
        event.stopPropagation();
        htmlDrag.current.handled = true;
        setHtmlMarker(null);
        if (data.window === latest.current.label)
          latest.current.reorder(data.id, stripInsertion(event.clientX, data.id).before);
      },
    },
    tab: (tab) => ({
      dragging: tab.id === dragged,
      draggable: !host && !options.blocked,
      swallowClick: () => drag.swallowsClick(),
      onPointerDown: (event) => {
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
        drag.pointerDown(tab.id, event.clientX, event.clientY);
      },
      onDragStart: (event) => {
        htmlDrag.current = { dragged: tab.id, handled: false, escaped: false };
        setHtmlDragged(tab.id);
        latest.current.hideMenu();
        event.dataTransfer.effectAllowed = "move";
        event.dataTransfer.setData(TAB_DRAG_TYPE, JSON.stringify({ window: latest.current.label, id: tab.id }));
        const image = document.createElement("div");
        image.className = "tab-drag-image";
        image.textContent = isModified(tab) ? `${tab.name} ●` : tab.name;
        document.body.append(image);
        event.dataTransfer.setDragImage(image, 18, 16);
        // The browser takes its picture during the event; the element can go after it.
        setTimeout(() => image.remove(), 0);
      },
      onDragEnd: (event) => {
        const { handled, escaped } = htmlDrag.current;
        htmlDrag.current = { dragged: null, handled: false, escaped: false };
        setHtmlDragged(null);
        setHtmlMarker(null);
        // Let go outside the page: a new window is what the desktop app would make there.
        const outside =
          event.clientX < 0 || event.clientY < 0 || event.clientX > window.innerWidth || event.clientY > window.innerHeight;
        if (!handled && !escaped && outside) latest.current.report(DESKTOP_ONLY_MOVE);
      },
    }),
  };
}
