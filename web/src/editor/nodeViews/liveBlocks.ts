// Large documents: the browser's first layout costs by the element, so only the
// top-level blocks near the viewport (and the ends of the selection) are drawn in full;
// every other top-level block is an empty box of about the block's height, its text
// kept undrawn. The live blocks carry a node decoration; a block whose decoration comes
// or goes is drawn again, since its view refuses the update. Scrolling moves the live
// zone; the block with the cursor, or else the first block in view, keeps its place on
// screen while the blocks around it change height (the desktop web view has no scroll
// anchoring of its own).

import {
  EditorStateReady,
  editorViewTimerCtx,
  nodeViewCtx,
  schemaCtx,
} from "@milkdown/kit/core";
import { createTimer, type MilkdownPlugin } from "@milkdown/kit/ctx";
import {
  DOMSerializer,
  type Node,
  type NodeType,
  type Schema,
} from "@milkdown/kit/prose/model";
import {
  Plugin,
  PluginKey,
  type PluginView,
  type Selection,
  type EditorState,
  type Transaction,
} from "@milkdown/kit/prose/state";
import { headingIdGenerator } from "@milkdown/kit/preset/commonmark";
import type { Mapping } from "@milkdown/kit/prose/transform";
import {
  Decoration,
  DecorationSet,
  type EditorView,
  type NodeView,
  type NodeViewConstructor,
} from "@milkdown/kit/prose/view";
import { headingIdAt, type HeadingIdOf } from "../plugins/headingIds";
import { FAR_RUN, farRunView, headLength, isFarRun } from "../source/farRuns";
import { blockStoreOf } from "../source/sourceMemory";
import { scrollingAncestor, viewTop } from "../scrollArea";

/** Markdown from this length on opens with only the blocks near the viewport drawn. */
export const LIVE_BLOCKS_FROM = 64 * 1024;

// Around the viewport, in viewport heights: blocks this near stay live; once the zone
// no longer covers them, it is set again this far out twice over.
const NEAR = 1;
const FAR = 2;

// A selection across more top-level blocks than this draws only its ends in full.
const SELECTION_BLOCKS = 200;

const LIVE_SPEC = { liveBlock: true } as const;

interface Zone {
  from: number;
  to: number;
}

interface LiveState {
  zone: Zone;
  starts: readonly number[];
  set: DecorationSet;
}

export const liveBlocksKey = new PluginKey<LiveState>("quorvane-live-blocks");

function isLive(decorations: readonly Decoration[]): boolean {
  return decorations.some(
    (decoration) => (decoration.spec as { liveBlock?: boolean }).liveBlock === true,
  );
}

function addBlocks(doc: Node, from: number, to: number, starts: Set<number>): void {
  const size = doc.content.size;
  doc.nodesBetween(Math.max(0, from - 1), Math.min(size, to + 1), (_node, position) => {
    starts.add(position);
    return false;
  });
}

/**
 * The starts of the top-level blocks in the zone or touched by the selection. Of a
 * selection across many blocks only its two ends are drawn in full: the browser's
 * selection needs only those, and drawing a whole large document in full (select all)
 * freezes the window for seconds.
 */
export function liveStarts(doc: Node, zone: Zone, selection: Selection): number[] {
  const starts = new Set<number>();
  addBlocks(doc, zone.from, zone.to, starts);
  const { from, to } = selection;
  const between = doc.resolve(to).index(0) - doc.resolve(from).index(0);
  if (between <= SELECTION_BLOCKS) {
    addBlocks(doc, from, to, starts);
  } else {
    addBlocks(doc, from, from, starts);
    addBlocks(doc, to, to, starts);
  }
  return [...starts].sort((a, b) => a - b);
}

// Drawn in full before the first measurement: as much text as a large file's head.
function firstZone(doc: Node): Zone {
  const length = headLength();
  let characters = 0;
  let to = 0;
  doc.forEach((block, offset) => {
    if (characters > length) return;
    characters += (isFarRun(block) ? (block.attrs["source"] as string).length : block.textContent.length) + 1;
    to = offset + block.nodeSize;
  });
  return { from: 0, to };
}

function decorate(doc: Node, starts: readonly number[]): DecorationSet {
  return DecorationSet.create(
    doc,
    starts.map((start) => {
      const block = doc.nodeAt(start);
      return Decoration.node(start, start + (block?.nodeSize ?? 0), {}, LIVE_SPEC);
    }),
  );
}

function sameStarts(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((start, i) => start === b[i]);
}

function mapZone(zone: Zone, mapping: Mapping): Zone {
  return { from: mapping.map(zone.from, -1), to: mapping.map(zone.to, 1) };
}

function nextState(tr: Transaction, previous: LiveState, state: EditorState): LiveState {
  const asked = tr.getMeta(liveBlocksKey) as Zone | undefined;
  if (asked === undefined && !tr.docChanged && !tr.selectionSet) return previous;
  const zone = asked ?? (tr.docChanged ? mapZone(previous.zone, tr.mapping) : previous.zone);
  const starts = liveStarts(state.doc, zone, state.selection);
  if (!tr.docChanged) {
    return sameStarts(starts, previous.starts)
      ? { ...previous, zone }
      : { zone, starts, set: decorate(state.doc, starts) };
  }
  const mapped = previous.set.map(tr.mapping, tr.doc);
  // Kept only where each mapped decoration still covers exactly its block.
  const kept = mapped
    .find()
    .filter((decoration) => decoration.from + (state.doc.nodeAt(decoration.from)?.nodeSize ?? -1) === decoration.to)
    .map((decoration) => decoration.from);
  return sameStarts(starts, kept)
    ? { zone, starts, set: mapped }
    : { zone, starts, set: decorate(state.doc, starts) };
}

// ---- The block views ----

function placeholderElement(node: Node): HTMLElement {
  const level = node.attrs["level"] as unknown;
  const tag =
    node.type.name === "heading" && typeof level === "number" && level >= 1 && level <= 6
      ? `h${level}`
      : node.type.name === "paragraph"
        ? "p"
        : node.type.name === "blockquote"
          ? "blockquote"
          : "div";
  const element = document.createElement(tag);
  element.className = `block-placeholder block-placeholder-${node.type.name}`;
  return element;
}

function textOf(node: Node): string {
  return node.textBetween(0, node.content.size, "\n", (leaf) =>
    leaf.type.spec.leafText ? leaf.type.spec.leafText(leaf) : "",
  );
}

// A table's row is one line, as tall as the row drawn in full mostly is.
function placeholderText(node: Node): string {
  if (node.type.spec.tableRole !== "table") return textOf(node);
  const rows: string[] = [];
  node.forEach((row) => {
    const cells: string[] = [];
    row.forEach((cell) => cells.push(textOf(cell).replaceAll("\n", " ")));
    rows.push(cells.join("\t"));
  });
  return rows.join("\n");
}

// Characters on a line of the editor's text: from its width, at about half an em a
// character; measured once per editor, while its first blocks are made.
const charactersPerLine = new WeakMap<EditorView, number>();

function lineLength(view: EditorView): number {
  let length = charactersPerLine.get(view);
  if (length === undefined) {
    const size = Number.parseFloat(getComputedStyle(view.dom).fontSize) || 16;
    length = Math.max(20, Math.floor(view.dom.clientWidth / (size * 0.5)) || 80);
    charactersPerLine.set(view, length);
  }
  return length;
}

function screenLines(text: string, length: number): number {
  let lines = 0;
  for (const line of text.split("\n")) lines += Math.max(1, Math.ceil(line.length / length));
  return lines;
}

// The block's height drawn in full, roughly, in ems of the placeholder's own font.
function estimatedHeight(node: Node, text: string, length: number): number {
  switch (node.type.name) {
    case "heading":
      return 1.25 * screenLines(text, Math.max(10, length / 2));
    case "code_block":
      return 1.35 * screenLines(text, Math.floor(length / 1.1)) + 0.6;
    case "table":
      return 2.1 * node.childCount;
    case "bullet_list":
    case "ordered_list":
      return 1.5 * screenLines(text, length - 4) + 0.2 * node.childCount;
    default:
      return 1.5 * screenLines(text, length);
  }
}

/**
 * A top-level block far from the viewport: a box about as tall as the block, opaque to
 * the editor. Its text is kept, undrawn, so that the page's text still holds it.
 */
class Placeholder implements NodeView {
  readonly dom: HTMLElement;
  private readonly text: HTMLElement;
  private node: Node;

  constructor(
    node: Node,
    private readonly length: number,
    // A heading's section id, as its full view writes it.
    private readonly headingId: () => string,
  ) {
    this.node = node;
    this.dom = placeholderElement(node);
    this.text = document.createElement("span");
    this.text.hidden = true;
    this.dom.append(this.text);
    this.draw();
  }

  private draw(): void {
    const text = placeholderText(this.node);
    this.text.textContent = text;
    this.dom.style.height = `${estimatedHeight(this.node, text, this.length).toFixed(2)}em`;
    if (this.node.type.name !== "heading") return;
    const id = this.headingId();
    if (id) this.dom.id = id;
    else this.dom.removeAttribute("id");
  }

  update(node: Node, decorations: readonly Decoration[]): boolean {
    if (isLive(decorations) || !node.sameMarkup(this.node)) return false;
    const changed = !node.eq(this.node);
    this.node = node;
    if (changed) this.draw();
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }
}

function defaultView(node: Node): NodeView {
  const { dom, contentDOM } = DOMSerializer.renderSpec(
    document,
    node.type.spec.toDOM?.(node) ?? ["div", 0],
  );
  return contentDOM ? { dom, contentDOM } : { dom };
}

function isTopLevel(view: EditorView, getPos: () => number | undefined): boolean {
  const position = getPos();
  if (position === undefined) return false;
  try {
    return view.state.doc.resolve(position).depth === 0;
  } catch {
    return false;
  }
}

// A live top-level block's view refuses the update that takes its decoration away;
// otherwise it updates as the view it wraps (or the editor's default) would.
function watchLiveness(made: NodeView, node: Node): NodeView {
  let current = node;
  const own = made.update?.bind(made);
  made.update = (next, decorations, inner) => {
    if (!isLive(decorations)) return false;
    if (own) {
      const updated = own(next, decorations, inner);
      if (updated) current = next;
      return updated;
    }
    if (!made.contentDOM && !next.isLeaf) return false;
    if (!next.sameMarkup(current)) return false;
    current = next;
    return true;
  };
  return made;
}

function blockView(
  original: () => NodeViewConstructor | undefined,
  idOf: () => HeadingIdOf,
): NodeViewConstructor {
  return (node, view, getPos, decorations, inner) => {
    const topLevel = isTopLevel(view, getPos);
    if (topLevel && !isLive(decorations)) {
      const headingId = () => {
        const position = getPos();
        return position === undefined ? "" : headingIdAt(view.state.doc, position, idOf());
      };
      return new Placeholder(node, lineLength(view), headingId);
    }
    const wrapped = original();
    const made = wrapped
      ? wrapped(node, view, getPos, decorations, inner)
      : defaultView(node);
    return topLevel ? watchLiveness(made, node) : made;
  };
}

/** The node types a document may hold at its top level. */
function topLevelTypes(schema: Schema): NodeType[] {
  const match = schema.topNodeType.contentMatch;
  return Object.values(schema.nodes).filter(
    (type) => !type.isInline && match.matchType(type) !== null,
  );
}

// ---- Moving the zone with the viewport ----

function scrollingParent(element: HTMLElement): HTMLElement {
  return (
    scrollingAncestor(element) ??
    (document.scrollingElement as HTMLElement | null) ??
    document.documentElement
  );
}

function holdsFarRun(doc: Node, zone: Zone): boolean {
  let found = false;
  doc.nodesBetween(zone.from, Math.min(zone.to, doc.content.size), (node) => {
    found ||= isFarRun(node);
    return false;
  });
  return found;
}

class ZoneTracker implements PluginView {
  private starts: number[] = [];
  private startsOf: Node | null = null;
  private frame: number | null = null;
  private readonly resizes: ResizeObserver;
  // The block that stays put on screen and where it stood, until the user scrolls or
  // edits: blocks drawn late (code, tables, fonts) must not move what the user sees.
  private pin: { element: Element; top: number } | null = null;
  private loading = false;

  constructor(private readonly view: EditorView) {
    this.resizes = new ResizeObserver(this.resized);
    this.resizes.observe(view.dom);
    document.addEventListener("scroll", this.scrolled, { capture: true, passive: true });
    this.schedule();
  }

  private readonly schedule = () => {
    this.frame ??= requestAnimationFrame(() => {
      this.frame = null;
      this.refresh();
    });
  };

  // After layout and before paint: the pinned block goes back where it stood.
  private readonly resized = () => {
    const { pin, view } = this;
    if (pin !== null && pin.element.isConnected && !view.composing && !view.isDestroyed) {
      const shift = pin.element.getBoundingClientRect().top - pin.top;
      if (Math.abs(shift) >= 1) scrollingParent(view.dom).scrollTop += shift;
    }
    this.schedule();
  };

  // Before the frame, so that the gutter and the painter see the new blocks.
  private readonly scrolled = (event: Event) => {
    const target = event.target;
    if (target === document || (target instanceof globalThis.Node && target.contains(this.view.dom)))
      this.refresh();
  };

  update(view: EditorView, previous: EditorState): void {
    // An edit moves what it moves; the next frame pins a block again.
    if (!this.loading && view.state.doc !== previous.doc) this.pin = null;
  }

  private blockStarts(): number[] {
    const { doc } = this.view.state;
    if (this.startsOf !== doc) {
      const starts: number[] = [];
      doc.forEach((_block, offset) => starts.push(offset));
      this.starts = starts;
      this.startsOf = doc;
    }
    return this.starts;
  }

  private element(start: number, index?: number): Element | null {
    const { view } = this;
    // The view's children are its blocks unless a widget stands among them.
    const dom =
      index !== undefined && view.dom.childElementCount === view.state.doc.childCount
        ? view.dom.children[index]
        : view.nodeDOM(start);
    return dom instanceof Element ? dom : null;
  }

  private rect(start: number, index?: number): DOMRect | null {
    return this.element(start, index)?.getBoundingClientRect() ?? null;
  }

  private pinAt(start: number | undefined): void {
    const element = start === undefined ? null : this.element(start);
    this.pin = element === null ? null : { element, top: element.getBoundingClientRect().top };
  }

  // The first index whose block satisfies `past` (which holds for a suffix).
  private search(starts: number[], past: (box: DOMRect) => boolean): number {
    let low = 0;
    let high = starts.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      const box = this.rect(starts[middle] ?? 0, middle);
      if (box === null || past(box)) high = middle;
      else low = middle + 1;
    }
    return low;
  }

  private range(starts: number[], top: number, bottom: number): Zone | null {
    const first = this.search(starts, (box) => box.bottom > top);
    const end = this.search(starts, (box) => box.top >= bottom);
    const last = Math.max(first, end - 1);
    const from = starts[first];
    const lastStart = starts[last];
    if (from === undefined || lastStart === undefined) return null;
    const block = this.view.state.doc.nodeAt(lastStart);
    return { from, to: lastStart + (block?.nodeSize ?? 0) };
  }

  // The block that stays put on screen: the cursor's when the cursor is in view, else
  // the first block that starts in view (or the one across the top).
  private anchor(starts: number[], top: number, bottom: number): number | undefined {
    const { state } = this.view;
    const head = state.selection.head;
    try {
      const caret = this.view.coordsAtPos(head);
      if (caret.bottom > top && caret.top < bottom) {
        const index = state.doc.resolve(head).index(0);
        const start = starts[Math.min(index, starts.length - 1)];
        if (start !== undefined) return start;
      }
    } catch {
      // No box for the cursor: keep the first block in view instead.
    }
    const index = this.search(starts, (box) => box.top >= top);
    return starts[Math.min(index, starts.length - 1)];
  }

  refresh(): void {
    const { view } = this;
    if (view.isDestroyed || view.composing || !view.dom.isConnected) return;
    if (view.dom.getClientRects().length === 0) return;
    const scroller = scrollingParent(view.dom);
    const area = scroller.getBoundingClientRect();
    const top = viewTop(scroller);
    const bottom = Math.min(window.innerHeight, area.bottom);
    const height = bottom - top;
    if (height <= 0) return;
    const starts = this.blockStarts();
    const near = this.range(starts, top - NEAR * height, bottom + NEAR * height);
    const state = liveBlocksKey.getState(view.state);
    if (near === null || state === undefined) return;
    const anchor = this.anchor(starts, top, bottom);
    const covered = state.zone.from <= near.from && state.zone.to >= near.to;
    if (covered && !holdsFarRun(view.state.doc, near)) {
      this.pinAt(anchor);
      return;
    }
    const far = this.range(starts, top - FAR * height, bottom + FAR * height) ?? near;
    const before = anchor === undefined ? null : this.rect(anchor);
    // Far runs within reach turn into their blocks in the same step.
    const tr = view.state.tr;
    blockStoreOf(view.state)?.load(tr, far.from, far.to);
    const zone = { from: tr.mapping.map(far.from, -1), to: tr.mapping.map(far.to, 1) };
    this.loading = true;
    try {
      view.dispatch(tr.setMeta(liveBlocksKey, zone).setMeta("addToHistory", false));
    } finally {
      this.loading = false;
    }
    const kept = anchor === undefined ? undefined : tr.mapping.map(anchor, -1);
    const after = kept === undefined ? null : this.rect(kept);
    if (before && after && Math.abs(after.top - before.top) >= 1)
      scroller.scrollTop += after.top - before.top;
    this.pinAt(kept);
  }

  destroy(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.resizes.disconnect();
    document.removeEventListener("scroll", this.scrolled, { capture: true });
  }
}

/** The plug-in that keeps the live zone and the selection's blocks drawn in full. */
export function liveBlocksPlugin(): Plugin<LiveState> {
  return new Plugin<LiveState>({
    key: liveBlocksKey,
    state: {
      init: (_config, state) => {
        const zone = firstZone(state.doc);
        const starts = liveStarts(state.doc, zone, state.selection);
        return { zone, starts, set: decorate(state.doc, starts) };
      },
      apply: (tr, previous, _old, state) => nextState(tr, previous, state),
    },
    props: {
      decorations: (state) => liveBlocksKey.getState(state)?.set,
    },
    view: (view) => new ZoneTracker(view),
  });
}

/** True when the editor draws only the blocks near the viewport. */
export function drawsLiveBlocksOnly(state: EditorState): boolean {
  return liveBlocksKey.getState(state) !== undefined;
}

/**
 * Wraps the view of every node type that may stand at the top level, once every other
 * view is registered and before the editor's view is made (which takes the last view
 * given for a type).
 */
export const liveBlockViews: MilkdownPlugin = (ctx) => {
  const ready = createTimer("QuorvaneLiveBlockViews");
  ctx.record(ready);
  ctx.update(editorViewTimerCtx, (timers) => [...timers, ready]);
  return async () => {
    await ctx.wait(EditorStateReady);
    const wrappers = new Set<NodeViewConstructor>();
    const types = topLevelTypes(ctx.get(schemaCtx)).filter((type) => type.name !== FAR_RUN);
    const added = types.map((type): [string, NodeViewConstructor] => {
      // Looked up when a block is drawn: the last view given for the type before ours.
      const original = () =>
        ctx
          .get(nodeViewCtx)
          .findLast(([id, view]) => id === type.name && !wrappers.has(view))?.[1];
      const wrapper = blockView(original, () => ctx.get(headingIdGenerator.key));
      wrappers.add(wrapper);
      return [type.name, wrapper];
    });
    const farRun: NodeViewConstructor = (node) => farRunView(node);
    wrappers.add(farRun);
    added.push([FAR_RUN, farRun]);
    ctx.update(nodeViewCtx, (views) => [...views, ...added]);
    ctx.done(ready);
    return () => {
      ctx.update(nodeViewCtx, (views) => views.filter(([, view]) => !wrappers.has(view)));
      ctx.clearTimer(ready);
    };
  };
};
