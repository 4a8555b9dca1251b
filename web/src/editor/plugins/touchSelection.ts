import type { EditorView } from "@milkdown/kit/prose/view";
import {
  Plugin,
  PluginKey,
  Selection,
  TextSelection,
} from "@milkdown/kit/prose/state";

export const touchSelectionKey = new PluginKey("quorvane-touch-selection");

const MOVE_THRESHOLD = 6;
const HOLD_TO_SELECT_MS = 450;
const UNTOUCHABLE = "a, button, input, [contenteditable='false']";

interface Touching {
  startX: number;
  startY: number;
  lastX: number;
  lastY: number;
  time: number;
  startPos: number | null;
  moved: boolean;
  selecting: boolean;
}

function positionAt(view: EditorView, x: number, y: number): number | null {
  return view.posAtCoords({ left: x, top: y })?.pos ?? null;
}

function editable(target: EventTarget | null): boolean {
  if (!(target instanceof Node)) return false;
  const element = target instanceof Element ? target : target.parentElement;
  return (
    element !== null &&
    element.closest(UNTOUCHABLE) === null &&
    element instanceof HTMLElement &&
    element.isContentEditable
  );
}

// One-finger touches: a tap places the cursor, a drag scrolls the workspace, and a drag
// after holding still selects.
function follow(view: EditorView): () => void {
  let touch: Touching | null = null;

  const start = (event: TouchEvent) => {
    const point = event.touches.length === 1 ? event.touches[0] : undefined;
    if (point === undefined || !editable(event.target)) {
      touch = null;
      return;
    }
    event.preventDefault();
    touch = {
      startX: point.clientX,
      startY: point.clientY,
      lastX: point.clientX,
      lastY: point.clientY,
      time: event.timeStamp,
      startPos: positionAt(view, point.clientX, point.clientY),
      moved: false,
      selecting: false,
    };
  };

  const move = (event: TouchEvent) => {
    const point = event.touches.length === 1 ? event.touches[0] : undefined;
    if (touch === null || point === undefined) return;
    event.preventDefault();
    const { clientX: x, clientY: y } = point;
    if (
      !touch.moved &&
      Math.hypot(x - touch.startX, y - touch.startY) > MOVE_THRESHOLD
    ) {
      touch.moved = true;
      touch.selecting = event.timeStamp - touch.time > HOLD_TO_SELECT_MS;
    }
    if (touch.moved && touch.selecting && touch.startPos !== null) {
      const head = positionAt(view, x, y);
      if (head !== null) {
        const { doc } = view.state;
        view.dispatch(
          view.state.tr.setSelection(
            TextSelection.between(
              doc.resolve(touch.startPos),
              doc.resolve(head),
            ),
          ),
        );
      }
      view.focus();
    } else if (touch.moved) {
      view.dom
        .closest(".quorvane-workspace")
        ?.scrollBy(touch.lastX - x, touch.lastY - y);
    }
    touch.lastX = x;
    touch.lastY = y;
  };

  const end = (event: TouchEvent) => {
    if (touch === null) return;
    event.preventDefault();
    if (!touch.moved && touch.startPos !== null) {
      const { doc } = view.state;
      const pos = Math.min(touch.startPos, doc.content.size);
      view.dispatch(
        view.state.tr.setSelection(Selection.near(doc.resolve(pos))),
      );
      view.focus();
    }
    touch = null;
  };

  const cancel = () => {
    touch = null;
  };

  // The editing library listens passively to touches; taking them needs our own
  // listeners that may cancel the default.
  const active = { passive: false } as const;
  const dom = view.dom;
  dom.addEventListener("touchstart", start, active);
  dom.addEventListener("touchmove", move, active);
  dom.addEventListener("touchend", end, active);
  dom.addEventListener("touchcancel", cancel);
  return () => {
    dom.removeEventListener("touchstart", start);
    dom.removeEventListener("touchmove", move);
    dom.removeEventListener("touchend", end);
    dom.removeEventListener("touchcancel", cancel);
  };
}

export function touchSelection(): Plugin {
  return new Plugin({
    key: touchSelectionKey,
    view: (view) => ({ destroy: follow(view) }),
  });
}
