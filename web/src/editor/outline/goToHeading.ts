import { Selection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { drawsLiveBlocksOnly } from "../nodeViews/liveBlocks";

/** Cursor at the start of the heading's text, the heading scrolled to the top. */
export function goToHeading(view: EditorView, position: number): void {
  const { state } = view;
  if (position < 0 || position >= state.doc.content.size) return;
  const target = Math.min(position + 1, state.doc.content.size);
  view.dispatch(state.tr.setSelection(Selection.near(state.doc.resolve(target))));
  // Looked up after the selection moved: a block drawn as a placeholder is drawn anew.
  const element = view.nodeDOM(position);
  if (element instanceof Element) {
    // A smooth scroll would be cut short where blocks on the way are drawn anew.
    const behavior = drawsLiveBlocksOnly(view.state) ? "auto" : "smooth";
    element.scrollIntoView({ block: "start", behavior });
  }
  view.focus();
}
