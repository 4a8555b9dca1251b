// Ctrl+Home and Ctrl+End (with Shift, extending). The browser's own movement stops at
// the last block a large document draws in full, and would end in the empty typing
// area after a final list, table or code block, which is no line of the file.

import { Plugin, PluginKey, Selection, TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { isFarRun } from "../source/farRuns";
import { blockStoreOf } from "../source/sourceMemory";
import { documentEnd } from "../text/typingArea";

export const documentEdgesKey = new PluginKey("quorvane-document-edges");

function documentEdgeKey(view: EditorView, event: KeyboardEvent): boolean {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
  if (event.key !== "End" && event.key !== "Home") return false;
  // The document's last far run is loaded (no undo step) for its last line.
  const last = view.state.doc.lastChild;
  const store = blockStoreOf(view.state);
  if (event.key === "End" && store?.progressive) {
    const { doc } = view.state;
    const tr = view.state.tr;
    const beforeLast = doc.childCount > 1 && isFarRun(doc.child(doc.childCount - 2));
    const lastRun = isFarRun(last) ? doc.childCount - 1 : beforeLast ? doc.childCount - 2 : -1;
    if (lastRun >= 0) {
      let at = 0;
      for (let i = 0; i < lastRun; i++) at += doc.child(i).nodeSize;
      if (store.load(tr, at, at + 1)) view.dispatch(tr);
    }
  }
  const { state } = view;
  const edge = event.key === "End" ? documentEnd(state.doc) : Selection.atStart(state.doc);
  const selection = event.shiftKey
    ? TextSelection.between(state.selection.$anchor, edge.$head)
    : edge;
  view.dispatch(state.tr.setSelection(selection).scrollIntoView());
  return true;
}

export function documentEdges(): Plugin {
  return new Plugin({ key: documentEdgesKey, props: { handleKeyDown: documentEdgeKey } });
}
