// The editor package keeps an empty paragraph after a final list, table, code block or
// other non-text block, so that the caret has somewhere to go below it. That paragraph
// is no line of the file (the serialiser drops it): lines, counts and Ctrl+End leave it
// out until something is typed into it.

import type { Node } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, Selection } from "@milkdown/kit/prose/state";

// The blocks after which no typing area is kept.
const TEXT_BLOCKS = new Set(["paragraph", "heading"]);

/** Whether a document ending in `block` keeps a typing area after it. */
export function wantsTypingArea(block: Node): boolean {
  return !TEXT_BLOCKS.has(block.type.name);
}

/** Whether `block`, the last of `doc`'s top-level blocks, is that typing area. */
export function isTypingArea(doc: Node, block: Node): boolean {
  if (doc.childCount < 2 || doc.lastChild !== block) return false;
  if (block.type.name !== "paragraph" || block.content.size > 0) return false;
  const before = doc.child(doc.childCount - 2);
  return wantsTypingArea(before);
}

/** Where the typing area starts, or null when the document has none. */
export function typingAreaStart(doc: Node): number | null {
  const last = doc.lastChild;
  return last !== null && isTypingArea(doc, last) ? doc.content.size - last.nodeSize : null;
}

/** The end of the document's last line: before the typing area when there is one. */
export function documentEnd(doc: Node): Selection {
  const start = typingAreaStart(doc);
  return start === null ? Selection.atEnd(doc) : Selection.near(doc.resolve(start), -1);
}

/**
 * Keeps the typing area in place in the package's stead, as no undo step: an undo that
 * only took away the paragraph the editor added itself would change nothing the user
 * sees, and would stand before the user's own edits on the redo stack.
 */
export function typingAreaPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("quorvane-typing-area"),
    appendTransaction(_transactions, _oldState, state) {
      const last = state.doc.lastChild;
      if (last === null || !wantsTypingArea(last)) return null;
      const tr = state.tr.insert(state.doc.content.size, state.schema.nodes["paragraph"]!.create());
      return tr.setMeta("addToHistory", false);
    },
  });
}
