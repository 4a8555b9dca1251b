// Section ids on headings: the editing library's id of the heading's text, and for a
// repeated id the same with "-#2", "-#3"… in document order. The library's own plug-in
// writes them into every heading's attributes with a transaction as the view starts,
// which redraws and lays out the whole document a second time, and walks the whole
// document after every change. Here they are node decorations, built from headings
// remembered per top-level block, and redrawn only for headings whose id changed.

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
  ids: HeadingId[];
  set: DecorationSet;
}

const decorate = ({ from, to, id }: HeadingId) => Decoration.node(from, to, { id });

function next(tr: Transaction, state: IdState, idOf: HeadingIdOf): IdState {
  const ids = headingIds(tr.doc, idOf);
  const mapped = state.set.map(tr.mapping, tr.doc);
  if (ids.length !== state.ids.length) return { ids, set: DecorationSet.create(tr.doc, ids.map(decorate)) };
  const stale: Decoration[] = [];
  const fresh: Decoration[] = [];
  ids.forEach((current, index) => {
    if (current.id === state.ids[index]?.id) return;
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
        const ids = headingIds(state.doc, idOf());
        return { ids, set: DecorationSet.create(state.doc, ids.map(decorate)) };
      },
      apply: (tr, value) => (tr.docChanged ? next(tr, value, idOf()) : value),
    },
    props: {
      decorations: (state) => headingIdsKey.getState(state)?.set,
    },
  });
}
