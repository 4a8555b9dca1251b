// Section ids on headings: the editing library's id of the heading's text, and for a
// repeated id the same with "-#2", "-#3"… in document order. The library's own plug-in
// writes them into every heading's attributes with a transaction as the view starts,
// which redraws and lays out the whole document a second time, and walks the whole
// document after every change. Here they are node decorations, built from headings
// remembered per top-level block, looked at again only when a change replaced a block
// that holds a heading, and redrawn only for headings whose id changed.

import type { Node } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet } from "@milkdown/kit/prose/view";

export type HeadingIdOf = (heading: Node) => string;

interface Placed {
  /** From the top-level block's start. */
  offset: number;
  heading: Node;
}

const headingsByBlock = new WeakMap<Node, Placed[]>();
const idsByHeading = new WeakMap<Node, string>();

function idOfHeading(heading: Node, idOf: HeadingIdOf): string {
  let id = idsByHeading.get(heading);
  if (id === undefined) {
    id = idOf(heading);
    idsByHeading.set(heading, id);
  }
  return id;
}

function headingsIn(block: Node): Placed[] {
  let found = headingsByBlock.get(block);
  if (found !== undefined) return found;
  const list: Placed[] = [];
  if (block.type.name === "heading") list.push({ offset: 0, heading: block });
  else if (!block.isTextblock)
    block.descendants((node, position) => {
      if (node.type.name === "heading") list.push({ offset: position + 1, heading: node });
      return !node.isTextblock;
    });
  found = list;
  headingsByBlock.set(block, found);
  return found;
}

export interface HeadingId {
  from: number;
  to: number;
  id: string;
}

/** Every heading with text, in order, with the id it should carry. */
export function headingIds(doc: Node, idOf: HeadingIdOf): HeadingId[] {
  const seen = new Map<string, number>();
  const ids: HeadingId[] = [];
  doc.forEach((block, blockOffset) => {
    for (const { offset, heading } of headingsIn(block)) {
      if (heading.textContent.trim().length === 0) continue;
      const base = idOfHeading(heading, idOf);
      const count = (seen.get(base) ?? 0) + 1;
      seen.set(base, count);
      const from = blockOffset + offset;
      ids.push({ from, to: from + heading.nodeSize, id: count > 1 ? `${base}-#${count}` : base });
    }
  });
  return ids;
}

interface IdState {
  /** The ids in document order. */
  ids: string[];
  set: DecorationSet;
}

const decorate = ({ from, to, id }: HeadingId) => Decoration.node(from, to, { id });

/** Whether a top-level block that the transaction replaced or added holds a heading. */
function headingTouched(tr: Transaction): boolean {
  const before = tr.before;
  const after = tr.doc;
  const shorter = Math.min(before.childCount, after.childCount);
  let start = 0;
  while (start < shorter && before.child(start) === after.child(start)) start++;
  let endBefore = before.childCount;
  let endAfter = after.childCount;
  while (endBefore > start && endAfter > start && before.child(endBefore - 1) === after.child(endAfter - 1)) {
    endBefore--;
    endAfter--;
  }
  for (let index = start; index < endBefore; index++) if (headingsIn(before.child(index)).length > 0) return true;
  for (let index = start; index < endAfter; index++) if (headingsIn(after.child(index)).length > 0) return true;
  return false;
}

function next(tr: Transaction, state: IdState, idOf: HeadingIdOf): IdState {
  const mapped = state.set.map(tr.mapping, tr.doc);
  // Typing in prose moves headings but changes no id.
  if (!headingTouched(tr)) return { ids: state.ids, set: mapped };
  const placed = headingIds(tr.doc, idOf);
  const ids = placed.map(({ id }) => id);
  if (ids.length !== state.ids.length) return { ids, set: DecorationSet.create(tr.doc, placed.map(decorate)) };
  const stale: Decoration[] = [];
  const fresh: Decoration[] = [];
  placed.forEach((current, index) => {
    if (current.id === state.ids[index]) return;
    stale.push(
      ...mapped
        .find(current.from, current.to)
        .filter((decoration) => decoration.from === current.from && decoration.to === current.to),
    );
    fresh.push(decorate(current));
  });
  if (fresh.length === 0) return { ids, set: mapped };
  return { ids, set: mapped.remove(stale).add(tr.doc, fresh) };
}

const headingIdsKey = new PluginKey<IdState>("quorvane-heading-ids");

/** Keeps every heading's id current; `idOf` is the library's id generator. */
export function headingIdsPlugin(idOf: () => HeadingIdOf): Plugin<IdState> {
  return new Plugin<IdState>({
    key: headingIdsKey,
    state: {
      init: (_config, state) => {
        const placed = headingIds(state.doc, idOf());
        return { ids: placed.map(({ id }) => id), set: DecorationSet.create(state.doc, placed.map(decorate)) };
      },
      apply: (tr, value) => (tr.docChanged ? next(tr, value, idOf()) : value),
    },
    props: {
      decorations: (state) => headingIdsKey.getState(state)?.set,
    },
  });
}
