import { Selection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";

/** Cursor at the start of the heading's text, the heading scrolled to the top. */
export function goToHeading(view: EditorView, position: number): void {
  const { state } = view;
  if (position < 0 || position >= state.doc.content.size) return;
  const element = view.nodeDOM(position);
  const target = Math.min(position + 1, state.doc.content.size);
  view.dispatch(state.tr.setSelection(Selection.near(state.doc.resolve(target))));
  if (element instanceof Element) {
    element.scrollIntoView({ block: "start", behavior: "smooth" });
  }
  view.focus();
}
