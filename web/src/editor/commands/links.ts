import type { Mark, Node } from "@milkdown/kit/prose/model";
import {
  TextSelection,
  type Command,
  type EditorState,
} from "@milkdown/kit/prose/state";
import {
  rememberedLinkRange,
  rememberLinkRange,
} from "../plugins/linkBookmark";

/** What the link dialog edits. */
export interface LinkTarget {
  label: string;
  href: string;
  existing: boolean;
}

function linkMark(state: EditorState): Mark | null {
  const type = state.schema.marks.link;
  if (type === undefined) return null;
  const { $from, from } = state.selection;
  const atStart = type.isInSet($from.marks());
  if (atStart) return atStart;
  const node = state.doc.nodeAt(from);
  return node === null ? null : (type.isInSet(node.marks) ?? null);
}

// The one text node of the cursor's block that carries the link and covers the cursor.
function linkRange(
  state: EditorState,
  mark: Mark,
): { from: number; to: number } | null {
  const { $from } = state.selection;
  const blockStart = $from.start();
  const cursor = $from.pos;
  let found: { from: number; to: number } | null = null;
  $from.parent.forEach((child: Node, offset) => {
    if (found !== null || !child.isText || !mark.isInSet(child.marks)) return;
    const from = blockStart + offset;
    const to = from + child.nodeSize;
    if (from <= cursor && cursor <= to) found = { from, to };
  });
  return found;
}

/**
 * Finds what the link dialog edits and remembers its range (mapped through later edits)
 * for `applyLink`. The target is handed to `open`.
 */
export function openLinkTarget(open: (target: LinkTarget) => void): Command {
  return (state, dispatch) => {
    if (!dispatch) return true;
    const mark = linkMark(state);
    const { selection } = state;
    const range =
      selection.empty && mark !== null ? linkRange(state, mark) : null;
    const from = range?.from ?? selection.from;
    const to = range?.to ?? selection.to;
    const bookmark = TextSelection.create(state.doc, from, to).getBookmark();
    dispatch(rememberLinkRange(state.tr, bookmark));
    open({
      label: state.doc.textBetween(from, to, "\n", ""),
      href: mark === null ? "" : String(mark.attrs.href ?? ""),
      existing: mark !== null,
    });
    return true;
  };
}

/**
 * Links the remembered range (else the selection) to `address`, first replacing its
 * text by `text` (or by the address when `text` is empty) when that differs; without
 * an address the link is removed. Text typed afterwards is not linked.
 */
export function applyLink(text: string, address: string | null): Command {
  return (state, dispatch) => {
    const type = state.schema.marks.link;
    if (type === undefined) return false;
    if (!dispatch) return true;
    const tr = state.tr;
    const selection =
      rememberedLinkRange(state)?.resolve(tr.doc) ?? state.selection;
    tr.setSelection(selection);
    const { from, to } = selection;
    if (address === null) {
      tr.removeMark(from, to, type);
    } else {
      const shown = text === "" ? address : text;
      let end = to;
      if (from === to || shown !== tr.doc.textBetween(from, to, "\n", "")) {
        tr.insertText(shown, from, to);
        end = from + shown.length;
      }
      tr.addMark(from, end, type.create({ href: address }));
      tr.setSelection(TextSelection.create(tr.doc, end));
      tr.setStoredMarks([]);
    }
    dispatch(rememberLinkRange(tr, null).scrollIntoView());
    return true;
  };
}
