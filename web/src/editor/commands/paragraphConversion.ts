import type { Node } from "@milkdown/kit/prose/model";
import { closeHistory } from "@milkdown/kit/prose/history";
import { liftListItem } from "@milkdown/kit/prose/schema-list";
import {
  EditorState,
  TextSelection,
  type Command,
  type Transaction,
} from "@milkdown/kit/prose/state";
import { liftTarget } from "@milkdown/kit/prose/transform";

interface VisitedBlock {
  pos: number;
  depth: number;
}

/**
 * Turns every heading and code block in [from, to] into a paragraph and lifts each
 * text block there out of lists and quotes as far as lifting allows. A cell's
 * paragraph stays in its cell (cells are isolating). Works on `tr` in place.
 */
export function convertToParagraphs(
  tr: Transaction,
  from: number,
  to: number,
): void {
  const paragraph = tr.doc.type.schema.nodes.paragraph;
  if (paragraph === undefined) return;
  const visited: VisitedBlock[] = [];
  tr.doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    visited.push({ pos, depth: tr.doc.resolve(pos).depth });
    if (node.type.name === "heading" || node.type.name === "code_block") {
      // setNodeMarkup keeps a code block's line feeds; setBlockType would turn them
      // into blanks.
      tr.setNodeMarkup(pos, paragraph, null, node.marks);
    }
    return false;
  });
  const listItem = tr.doc.type.schema.nodes.list_item;
  for (const block of visited.reverse()) {
    for (let round = 0; round < block.depth; round++) {
      const pos = tr.mapping.map(block.pos);
      const node: Node | null = tr.doc.nodeAt(pos);
      if (node === null || !node.isTextblock) break;
      const start = pos + 1;
      const end = start + node.content.size;
      if (listItem !== undefined) {
        const probe = EditorState.create({
          doc: tr.doc,
          selection: TextSelection.create(tr.doc, start, end),
        });
        let lifted: Transaction | null = null;
        const applies = liftListItem(listItem)(probe, (t) => {
          lifted = t;
        });
        if (applies && lifted !== null) {
          for (const step of (lifted as Transaction).steps) tr.step(step);
          continue;
        }
      }
      const range = tr.doc.resolve(start).blockRange(tr.doc.resolve(end));
      const target = range === null ? null : liftTarget(range);
      if (range === null || target === null) break;
      tr.lift(range, target);
    }
  }
}

function hasTextblock(state: EditorState): boolean {
  const { from, to } = state.selection;
  let found = false;
  state.doc.nodesBetween(from, to, (node) => {
    if (node.isTextblock) found = true;
    return !found;
  });
  return found;
}

/** "Body": the selected blocks become plain paragraphs, as an undo step of its own. */
export const setParagraphs: Command = (state, dispatch) => {
  if (!hasTextblock(state)) return false;
  if (dispatch) {
    const tr = state.tr;
    convertToParagraphs(tr, state.selection.from, state.selection.to);
    dispatch(closeHistory(tr).scrollIntoView());
  }
  return true;
};
