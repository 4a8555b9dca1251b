import {
  Selection,
  type Command,
  type Transaction,
} from "@milkdown/kit/prose/state";

// The library looks for the first text position from where the selection started, which
// is still in the paragraph when the cursor stood at the end of one; the cursor belongs
// in the new table's first header cell.
function intoFirstCell(tr: Transaction, from: number): Transaction {
  const { $from } = tr.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    if ($from.node(depth).type.name === "table") return tr;
  }
  const start = tr.mapping.map(from);
  let table = -1;
  tr.doc.nodesBetween(start, tr.doc.content.size, (node, pos) => {
    if (table >= 0) return false;
    if (node.type.name === "table" && pos >= start) table = pos;
    return table < 0;
  });
  if (table < 0) return tr;
  return tr.setSelection(Selection.near(tr.doc.resolve(table + 4)));
}

/** Runs the library's insert-table command, then makes sure the cursor is in the table. */
export function insertTableWith(library: Command): Command {
  return (state, dispatch, view) =>
    library(
      state,
      dispatch && ((tr) => dispatch(intoFirstCell(tr, state.selection.from))),
      view,
    );
}
