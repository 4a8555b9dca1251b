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

/** One-finger touches: tap places the cursor, drag scrolls, hold and drag selects. */
export function touchSelection(): Plugin {
  let touch: Touching | null = null;
  return new Plugin({
    key: touchSelectionKey,
    props: {
      handleDOMEvents: {
        touchstart(view, event) {
          const target = event.target as Element | null;
          const point = event.touches.length === 1 ? event.touches[0] : undefined;
          if (
            point === undefined ||
            target === null ||
            target.closest(UNTOUCHABLE) !== null ||
            !(target instanceof HTMLElement ? target : target.parentElement)
              ?.isContentEditable
          ) {
            touch = null;
            return false;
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
          return true;
        },
        touchmove(view, event) {
          const point = event.touches.length === 1 ? event.touches[0] : undefined;
          if (touch === null || point === undefined) return false;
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
                  TextSelection.between(doc.resolve(touch.startPos), doc.resolve(head)),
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
          return true;
        },
        touchend(view, event) {
          if (touch === null) return false;
          event.preventDefault();
          if (!touch.moved && touch.startPos !== null) {
            const { doc } = view.state;
            const pos = Math.min(touch.startPos, doc.content.size);
            view.dispatch(view.state.tr.setSelection(Selection.near(doc.resolve(pos))));
            view.focus();
          }
          touch = null;
          return true;
        },
        touchcancel() {
          touch = null;
          return false;
        },
      },
    },
  });
}
