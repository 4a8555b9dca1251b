import type { Node } from "@milkdown/kit/prose/model";
import type { EditorState } from "@milkdown/kit/prose/state";
import { isHardBreak } from "./text/blockText";

/**
 * Visits the text blocks of a document in order, descending through containers
 * (lists, quotes, tables) but never into a text block's own content. `position` is
 * the block's position; its content starts at position + 1.
 */
export function forEachTextBlock(
  doc: Node,
  visit: (block: Node, position: number) => void,
): void {
  doc.descendants((node, position) => {
    if (!node.isTextblock) return true;
    visit(node, position);
    return false;
  });
}

/** The selection's text with "\n" between blocks and for hard breaks. */
export function selectionText(state: EditorState): string {
  const { from, to } = state.selection;
  return state.doc.textBetween(from, to, "\n", (leaf) =>
    isHardBreak(leaf) ? "\n" : "",
  );
}
