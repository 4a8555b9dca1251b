// Keeps ordered lists numbered: each item's label is its list's start number plus its
// place, and a bullet list whose first item became ordered turns into an ordered list.
// Only the lists that a change touched are looked at (the package's plug-in walked the
// whole document after every transaction, selection moves included). Like it, this
// leaves dispatched transactions with metadata alone (composition, paste, undo, input
// rules); what they changed waits, mapped, for the next plain transaction.

import type { Node, NodeType } from "@milkdown/kit/prose/model";
import {
  Plugin,
  PluginKey,
  type EditorState,
  type Transaction,
} from "@milkdown/kit/prose/state";

export const listOrderKey = new PluginKey<Pending>("quorvane-list-order");

/** Changed ranges of the current document, as [from, to] pairs, not yet looked at. */
interface Pending {
  readonly ranges: readonly (readonly [number, number])[];
}

const NOTHING: Pending = { ranges: [] };

function changedRanges(tr: Transaction): [number, number][] {
  const ranges: [number, number][] = [];
  tr.mapping.maps.forEach((map, index) => {
    const rest = tr.mapping.slice(index + 1);
    map.forEach((_oldStart, _oldEnd, start, end) => {
      ranges.push([rest.map(start, -1), rest.map(end, 1)]);
    });
  });
  return ranges;
}

function pendingAfter(tr: Transaction, pending: Pending): Pending {
  const mapped = pending.ranges.map(
    ([from, to]) => [tr.mapping.map(from, -1), tr.mapping.map(to, 1)] as const,
  );
  // Our own relabelling changes only labels.
  const added = tr.getMeta(listOrderKey) ? [] : changedRanges(tr);
  return { ranges: [...mapped, ...added] };
}

interface ListTypes {
  ordered: NodeType;
  bullet: NodeType;
  item: NodeType;
}

/** Positions of the lists around or within the given ranges. */
function touchedLists(doc: Node, pending: Pending, types: ListTypes): number[] {
  const found = new Set<number>();
  const isList = (node: Node) =>
    node.type === types.ordered || node.type === types.bullet;
  const size = doc.content.size;
  for (const [start, end] of pending.ranges) {
    const from = Math.max(0, Math.min(start, size));
    const to = Math.max(from, Math.min(end, size));
    for (const position of [from, to]) {
      const $pos = doc.resolve(position);
      for (let depth = $pos.depth; depth > 0; depth--)
        if (isList($pos.node(depth))) found.add($pos.before(depth));
    }
    // Lists inside the change, and those just before or after it (split or joined).
    doc.nodesBetween(Math.max(0, from - 1), Math.min(size, to + 1), (node, pos) => {
      if (isList(node)) found.add(pos);
      return true;
    });
  }
  return [...found];
}

function relabel(tr: Transaction, position: number, types: ListTypes): void {
  let list = tr.doc.nodeAt(position);
  if (list === null) return;
  if (list.type === types.bullet) {
    const first = list.maybeChild(0);
    if (first?.type !== types.item || first.attrs["listType"] !== "ordered") return;
    tr.setNodeMarkup(position, types.ordered, { spread: true });
    list = tr.doc.nodeAt(position);
    if (list === null) return;
  }
  const order = Number(list.attrs["order"] ?? 1);
  list.forEach((item, offset, index) => {
    if (item.type !== types.item) return;
    const label = `${index + order}.`;
    if (item.attrs["label"] === label && item.attrs["listType"] === "ordered") return;
    tr.setNodeMarkup(position + 1 + offset, undefined, {
      ...item.attrs,
      label,
      listType: "ordered",
    });
  });
}

export function listOrder(): Plugin<Pending> {
  // Pending states whose ranges were looked at; the next transaction starts afresh.
  const handled = new WeakSet<Pending>();
  return new Plugin<Pending>({
    key: listOrderKey,
    state: {
      init: () => NOTHING,
      apply: (tr, value) => {
        const base = handled.has(value) ? NOTHING : value;
        return tr.docChanged ? pendingAfter(tr, base) : base;
      },
    },
    appendTransaction(transactions, _oldState, newState: EditorState) {
      // Judged by the transactions dispatched, not those other plug-ins appended to them.
      const dispatched = transactions.filter((tr) => !tr.getMeta("appendedTransaction"));
      if (
        dispatched.length === 0 ||
        dispatched.some((tr) => tr.getMeta("addToHistory") === false || !tr.isGeneric)
      )
        return null;
      const pending = listOrderKey.getState(newState);
      if (pending === undefined || pending.ranges.length === 0) return null;
      handled.add(pending);
      const { nodes } = newState.schema;
      const types: ListTypes = {
        ordered: nodes["ordered_list"]!,
        bullet: nodes["bullet_list"]!,
        item: nodes["list_item"]!,
      };
      const tr = newState.tr;
      // Outer lists first; relabelling keeps every node's size, so positions hold.
      for (const position of touchedLists(newState.doc, pending, types).sort((a, b) => a - b))
        relabel(tr, position, types);
      return tr.docChanged
        ? tr.setMeta("addToHistory", false).setMeta(listOrderKey, true)
        : null;
    },
  });
}
