import type { Node } from "@milkdown/kit/prose/model";
import { closeHistory } from "@milkdown/kit/prose/history";
import { wrapInList } from "@milkdown/kit/prose/schema-list";
import type { Command, EditorState } from "@milkdown/kit/prose/state";
import { convertToParagraphs } from "./paragraphConversion";

export type ListKind = "bullet_list" | "ordered_list";

function isList(node: Node | null | undefined): node is Node {
  const name = node?.type.name;
  return name === "bullet_list" || name === "ordered_list";
}

function listAtSelection(
  state: EditorState,
): { node: Node; pos: number } | null {
  const { $from, from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    if (isList(node)) return { node, pos: $from.before(depth) };
  }
  const selected = state.doc.nodeAt(from);
  return isList(selected) ? { node: selected, pos: from } : null;
}

/**
 * Inside a list of this kind the blocks leave the list; inside the other kind the list
 * switches kind; elsewhere the selected blocks become a list, one item per block (the
 * library's wrap-in-list command would put them all into a single item).
 */
export function toggleList(kind: ListKind): Command {
  return (state, dispatch, view) => {
    const type = state.schema.nodes[kind];
    if (type === undefined) return false;
    const list = listAtSelection(state);
    if (list === null) return wrapInList(type)(state, dispatch, view);
    if (dispatch) {
      const tr = state.tr;
      if (list.node.type === type) {
        convertToParagraphs(tr, state.selection.from, state.selection.to);
      } else {
        tr.setNodeMarkup(list.pos, type, null, list.node.marks);
      }
      dispatch(closeHistory(tr).scrollIntoView());
    }
    return true;
  };
}
