// A transaction's scrollIntoView only works while the editor holds the focus: the view
// scrolls to the DOM selection, and without the focus that lies elsewhere (in the find
// field or a dialog). Search steps and Go to line move the selection from there.

import type { EditorView } from "@milkdown/kit/prose/view";

// The view's own default scroll margin.
const MARGIN = 5;

function scroller(from: HTMLElement): HTMLElement | null {
  for (let element = from.parentElement; element !== null; element = element.parentElement) {
    const { overflowY } = getComputedStyle(element);
    if ((overflowY === "auto" || overflowY === "scroll") && element.scrollHeight > element.clientHeight)
      return element;
  }
  return null;
}

/** Scrolls the nearest scrolling container just enough to show the selection. */
export function revealSelection(view: EditorView): void {
  const { selection } = view.state;
  // A code block is its own editor and scrolls to its own selection.
  if (selection.$from.parent.type.spec.code) return;
  const container = scroller(view.dom);
  if (container === null) return;
  const start = view.coordsAtPos(selection.from, 1);
  const end = view.coordsAtPos(selection.to, -1);
  const top = Math.min(start.top, end.top);
  const bottom = Math.max(start.bottom, end.bottom);
  const box = container.getBoundingClientRect();
  if (top < box.top + MARGIN) container.scrollTop -= box.top + MARGIN - top;
  else if (bottom > box.bottom - MARGIN)
    container.scrollTop += Math.min(bottom - (box.bottom - MARGIN), top - (box.top + MARGIN));
}
