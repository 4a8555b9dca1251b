// A transaction's scrollIntoView only works while the editor holds the focus: the view
// scrolls to the DOM selection, and without the focus that lies elsewhere (in the find
// field or a dialog). Search steps and Go to line move the selection from there.

import { EditorView as CodeView } from "@codemirror/view";
import type { EditorView } from "@milkdown/kit/prose/view";

// The view's own default scroll margin.
const MARGIN = 5;

interface Box {
  top: number;
  bottom: number;
}

function scroller(from: HTMLElement): HTMLElement | null {
  for (let element = from.parentElement; element !== null; element = element.parentElement) {
    const { overflowY } = getComputedStyle(element);
    if ((overflowY === "auto" || overflowY === "scroll") && element.scrollHeight > element.clientHeight)
      return element;
  }
  return null;
}

// Where a code block draws a position. The block is its own small editor: its lines are
// where its CodeMirror view puts them. Far from the viewport the package shows the code
// as plain text until the view is built; the text's own line stands in for it meanwhile.
function codeBlockBox(view: EditorView, position: number): Box | null {
  const $position = view.state.doc.resolve(position);
  if (!$position.parent.type.spec.code) return null;
  const block = view.nodeDOM($position.before());
  if (!(block instanceof HTMLElement)) return null;
  const offset = position - $position.start();
  const element = block.querySelector(".cm-editor");
  const code = element instanceof HTMLElement ? CodeView.findFromDOM(element) : null;
  if (code !== null) return code.coordsAtPos(offset) ?? block.getBoundingClientRect();
  const text = block.querySelector("pre code")?.firstChild;
  if (text instanceof Text && offset < text.length) {
    const range = document.createRange();
    range.setStart(text, offset);
    range.setEnd(text, offset + 1);
    const box = range.getBoundingClientRect();
    if (box.height > 0) return box;
  }
  return block.getBoundingClientRect();
}

// The code block around the selection while its view is not built yet.
function unbuiltCodeBlock(view: EditorView): HTMLElement | null {
  const { $from } = view.state.selection;
  if (!$from.parent.type.spec.code) return null;
  const block = view.nodeDOM($from.before());
  return block instanceof HTMLElement && block.querySelector(".cm-editor") === null ? block : null;
}

/**
 * Scrolls the nearest scrolling container just enough to show the selection, and once
 * more when a code block holding it builds its view and so changes its height.
 */
export function revealSelection(view: EditorView): void {
  scrollToSelection(view);
  const block = unbuiltCodeBlock(view);
  if (block === null) return;
  const selection = view.state.selection;
  const built = new MutationObserver(() => {
    if (block.querySelector(".cm-editor") === null) return;
    built.disconnect();
    if (view.state.selection.eq(selection)) scrollToSelection(view);
  });
  built.observe(block, { childList: true, subtree: true });
  // A block that stays off screen is never built.
  setTimeout(() => built.disconnect(), 5000);
}

function scrollToSelection(view: EditorView): void {
  const container = scroller(view.dom);
  if (container === null) return;
  const { from, to } = view.state.selection;
  const start = codeBlockBox(view, from) ?? view.coordsAtPos(from, 1);
  const end = codeBlockBox(view, to) ?? view.coordsAtPos(to, -1);
  const top = Math.min(start.top, end.top);
  const bottom = Math.max(start.bottom, end.bottom);
  const box = container.getBoundingClientRect();
  if (top < box.top + MARGIN) container.scrollTop -= box.top + MARGIN - top;
  else if (bottom > box.bottom - MARGIN)
    container.scrollTop += Math.min(bottom - (box.bottom - MARGIN), top - (box.top + MARGIN));
}
