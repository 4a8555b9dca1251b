// Section ids on headings: the editing library's id of the heading's text, and for a
// repeated id the same with "-#2", "-#3"… in document order. The library's own plug-in
// writes them into every heading's attributes with a transaction as the view starts,
// which redraws and lays out the whole document a second time, and walks the whole
// document after every change. Here a heading's own view writes its id on its element,
// and the ids are looked at again only when a change replaced a top-level block that
// holds a heading; the others are then written again where they changed. (Node
// decorations did the same, but cost the view's update about 8 ms a key at 1 MiB.)

import type { Ctx } from "@milkdown/kit/ctx";
import { headingIdGenerator, headingSchema } from "@milkdown/kit/preset/commonmark";
import { DOMSerializer, type Node } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView, NodeView, ViewMutationRecord } from "@milkdown/kit/prose/view";
import { $view } from "@milkdown/kit/utils";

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
}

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

const sameIds = (a: string[], b: string[]) => a.length === b.length && a.every((id, index) => id === b[index]);

// Each document's ids by heading position, made when a heading's view asks.
const idsByDoc = new WeakMap<Node, Map<number, string>>();

function idAt(doc: Node, position: number, idOf: HeadingIdOf): string {
  let ids = idsByDoc.get(doc);
  if (ids === undefined) {
    ids = new Map(headingIds(doc, idOf).map(({ from, id }) => [from, id]));
    idsByDoc.set(doc, ids);
  }
  return ids.get(position) ?? "";
}

/** The id of the heading at `position` in `doc` ("" for a heading without text). */
export function headingIdAt(doc: Node, position: number, idOf: HeadingIdOf): string {
  return idAt(doc, position, idOf);
}

function writeId(element: HTMLElement, id: string): void {
  if (element.id === id) return;
  if (id) element.id = id;
  else element.removeAttribute("id");
}

const headingIdsKey = new PluginKey<IdState>("quorvane-heading-ids");

/** Keeps every heading's id current; `idOf` is the library's id generator. */
export function headingIdsPlugin(idOf: () => HeadingIdOf): Plugin<IdState> {
  return new Plugin<IdState>({
    key: headingIdsKey,
    state: {
      init: (_config, state) => ({ ids: headingIds(state.doc, idOf()).map(({ id }) => id) }),
      apply: (tr, value) => {
        // Typing in prose moves headings but changes no id.
        if (!tr.docChanged || !headingTouched(tr)) return value;
        const ids = headingIds(tr.doc, idOf()).map(({ id }) => id);
        return sameIds(ids, value.ids) ? value : { ids };
      },
    },
    view: () => ({
      update(view, previous) {
        if (headingIdsKey.getState(view.state) === headingIdsKey.getState(previous)) return;
        // An id changed: write each heading's again, a repeat's number included.
        const { doc } = view.state;
        doc.descendants((node, position) => {
          if (node.type.name === "heading") {
            const element = view.nodeDOM(position);
            if (element instanceof HTMLElement) writeId(element, idAt(doc, position, idOf()));
            return false;
          }
          return !node.isTextblock;
        });
      },
    }),
  });
}

/** A heading drawn as the schema draws it, with the id from the document's headings. */
export class HeadingView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private node: Node;

  constructor(
    node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
    private readonly idOf: HeadingIdOf,
  ) {
    this.node = node;
    const spec = node.type.spec.toDOM!(node);
    const { dom, contentDOM } = DOMSerializer.renderSpec(document, spec);
    this.dom = dom as HTMLElement;
    this.contentDOM = (contentDOM ?? dom) as HTMLElement;
    this.writeId();
  }

  private writeId(): void {
    const position = this.getPos();
    if (position !== undefined) writeId(this.dom, idAt(this.view.state.doc, position, this.idOf));
  }

  update(node: Node): boolean {
    if (!node.sameMarkup(this.node)) return false;
    this.node = node;
    this.writeId();
    return true;
  }

  // The ids are ours; the rest is the library's to read.
  ignoreMutation(mutation: ViewMutationRecord): boolean {
    return mutation.type === "attributes" && mutation.target === this.dom && mutation.attributeName === "id";
  }
}

/** Headings with their ids; registered with the plug-in above. */
export const headingView = $view(
  headingSchema.node,
  (ctx: Ctx) => (node, view, getPos) => new HeadingView(node, view, getPos, ctx.get(headingIdGenerator.key)),
);
