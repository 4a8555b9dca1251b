// What each top-level block of a document was read from, so that a save writes the
// blocks the user did not change as they were written and only serialises the rest.
//
// Top-level nodes are immutable and shared between document values, so a block that no
// transaction touched is the same object as when it was parsed. A block that a
// transaction rebuilt inherits the origin of the block it replaced (`track`); it counts
// as unchanged again when it equals its origin, as after typing and undoing.

import type { Node } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";

/** One top-level block as it was read. */
export interface SourceBlock {
  readonly node: Node;
  /** The block's own text in the file, without the line feed that ends it. */
  readonly text: string;
  /** Its place among the recorded blocks of `source`. */
  readonly index: number;
  readonly source: SourceText;
}

/** A parsed text cut into its recorded top-level blocks and the gaps between them. */
export interface SourceText {
  readonly text: string;
  readonly blocks: readonly SourceBlock[];
  /**
   * `gaps[i]` is the text before `blocks[i]`; the last entry follows the last block.
   * A gap is usually blank lines, but holds whatever gave no block of its own, such as
   * link reference definitions.
   */
  readonly gaps: readonly string[];
  /** Each gap without the text of blocks that have no source and are written anyway. */
  readonly hidden: readonly string[];
}

/**
 * Serialises consecutive top-level nodes as the whole-document serialiser writes them
 * in that place, without the final line feed.
 */
export type WriteBlocks = (nodes: readonly Node[]) => string;

/** The default separator of top-level blocks. */
const BLANK_LINE = "\n\n";
// The serialiser's own separator for blocks that would otherwise merge.
const MERGE_STOP = "\n\n<!---->\n\n";
const LIST_TYPES = new Set(["bullet_list", "ordered_list"]);

const isList = (node: Node) => LIST_TYPES.has(node.type.name);
const isEmptyParagraph = (node: Node) =>
  node.type.name === "paragraph" && node.content.size === 0;
const hasBlankLine = (text: string) => /\n[ \t]*\n/.test(text);
const indentedCode = (text: string) => /^(?: {4}|\t)/.test(text);

/** A run of blocks written together: either as read or through the serialiser. */
interface Piece {
  nodes: Node[];
  /** The text as read, when the run is kept. */
  kept: string | null;
}

export class BlockMemory {
  private readonly origins = new WeakMap<Node, SourceBlock>();
  private readonly documents = new WeakMap<Node, SourceText>();

  /** Remembers a parsed document and the source of each of its recorded blocks. */
  remember(doc: Node, source: SourceText): void {
    this.documents.set(doc, source);
    for (const block of source.blocks) this.origins.set(block.node, block);
  }

  /** The block `node` was read from or grew out of, if any. */
  originOf(node: Node): SourceBlock | undefined {
    return this.origins.get(node);
  }

  /** True when `node` is still the block it was read as. */
  isKept(node: Node): boolean {
    const origin = this.origins.get(node);
    return (
      origin !== undefined && (origin.node === node || origin.node.eq(node))
    );
  }

  /** Indexes of the top-level blocks of `doc` that are not as they were read. */
  changedBlocks(doc: Node): number[] {
    const changed: number[] = [];
    doc.forEach((node, _offset, index) => {
      if (!this.isKept(node)) changed.push(index);
    });
    return changed;
  }

  /**
   * Passes origins on to the top-level blocks that `tr` rebuilt: each inherits the
   * origin of the block that stood where it starts. Only the changed ranges are visited.
   */
  track(tr: Transaction): void {
    if (!tr.docChanged) return;
    const { doc } = tr;
    const back = tr.mapping.invert();
    const before = tr.before;
    for (const [from, to] of changedRanges(tr)) {
      const start = Math.max(0, from - 1);
      const end = Math.min(doc.content.size, to + 1);
      doc.nodesBetween(start, end, (node, pos) => {
        if (this.origins.has(node)) return false;
        const old = before.resolve(
          Math.min(back.map(pos + 1, -1), before.content.size),
        );
        const origin = old.depth > 0 ? this.origins.get(old.node(1)) : undefined;
        if (origin) this.origins.set(node, origin);
        return false;
      });
    }
  }

  /**
   * The document's Markdown: blocks as read where they are unchanged, with the text
   * between them as it was; changed blocks through `write`. Without any memory this is
   * the whole-document serialisation, block by block.
   */
  serialize(doc: Node, write: WriteBlocks): string {
    const whole = this.documents.get(doc);
    if (whole) return whole.text;
    const children: Node[] = [];
    doc.forEach((node) => children.push(node));
    // The trailing empty paragraph is the typing area, unless it was read.
    const last = children.at(-1);
    if (last && isEmptyParagraph(last) && !this.isKept(last)) children.pop();
    const pieces = this.pieces(children);
    if (pieces.length === 0) return "";

    let text = this.leading(pieces[0]!);
    pieces.forEach((piece, index) => {
      if (index > 0) text += this.between(pieces[index - 1]!, piece);
      text += piece.kept ?? write(piece.nodes);
    });
    return text + this.trailing(pieces.at(-1)!);
  }

  /**
   * Cuts the blocks into pieces. Adjacent lists are one piece: the serialiser gives
   * each list a marker that keeps it apart from the list before it, so such a run is
   * kept only when every list in it is unchanged and in its original order.
   */
  private pieces(children: Node[]): Piece[] {
    const pieces: Piece[] = [];
    for (let i = 0; i < children.length; ) {
      let j = i + 1;
      if (isList(children[i]!))
        while (j < children.length && isList(children[j]!)) j++;
      const nodes = children.slice(i, j);
      pieces.push({ nodes, kept: this.keptText(nodes, i, children) });
      i = j;
    }
    return pieces;
  }

  private keptText(nodes: Node[], at: number, children: Node[]): string | null {
    const first = this.originOf(nodes[0]!);
    if (!first) return null;
    let text = "";
    for (const [k, node] of nodes.entries()) {
      const origin = this.originOf(node);
      if (!origin || !this.isKept(node)) return null;
      if (k > 0) {
        if (origin.source !== first.source || origin.index !== first.index + k)
          return null;
        text += origin.source.gaps[origin.index];
      }
      text += origin.text;
    }
    // A code block or HTML that ran to the end of its file may be left open; it stays
    // as written only while nothing follows it.
    const origin = this.originOf(nodes.at(-1)!)!;
    if (
      at + nodes.length < children.length &&
      origin.index === origin.source.blocks.length - 1 &&
      mayBeOpen(origin.node)
    )
      return null;
    return text;
  }

  private leading(piece: Piece): string {
    const origin = this.originOf(piece.nodes[0]!);
    if (!origin) return "";
    if (origin.index === 0) return origin.source.gaps[0]!;
    const hidden = hiddenText(origin.source, 0, origin.index + 1);
    return hidden ? hidden + BLANK_LINE : "";
  }

  private trailing(piece: Piece): string {
    const origin = this.originOf(piece.nodes.at(-1)!);
    if (!origin) return "\n";
    const { blocks, gaps } = origin.source;
    if (origin.index === blocks.length - 1) return gaps[blocks.length]!;
    const hidden = hiddenText(origin.source, origin.index + 1, gaps.length);
    return "\n" + (hidden ? "\n" + hidden + "\n" : "");
  }

  private between(left: Piece, right: Piece): string {
    const a = left.nodes.at(-1)!;
    const b = right.nodes[0]!;
    const from = this.originOf(a);
    const to = this.originOf(b);
    if (from && to && from.source === to.source) {
      const gap = to.source.gaps[to.index]!;
      if (to.index === from.index + 1) {
        // Beside a changed block the original gap stays while it still separates.
        const sameKind =
          a.type === from.node.type && b.type === to.node.type;
        if (
          (left.kept !== null && right.kept !== null) ||
          (sameKind && hasBlankLine(gap))
        )
          return gap;
      }
      if (to.index > from.index) {
        const hidden = hiddenText(to.source, from.index + 1, to.index + 1);
        if (hidden) return BLANK_LINE + hidden + BLANK_LINE;
      }
    }
    if (
      right.kept !== null &&
      b.type.name === "code_block" &&
      indentedCode(right.kept) &&
      (isList(a) || (a.type.name === "code_block" && left.kept !== null && indentedCode(left.kept)))
    )
      return MERGE_STOP;
    return BLANK_LINE;
  }
}

/** What the gaps before blocks `from` to `to - 1` hold besides blank lines. */
function hiddenText(source: SourceText, from: number, to: number): string {
  const parts: string[] = [];
  for (let i = from; i < to; i++) {
    const content = source.hidden[i]!.replace(/^\s*\n|\s+$/g, "");
    if (content.trim()) parts.push(content);
  }
  return parts.join(BLANK_LINE);
}

function mayBeOpen(node: Node): boolean {
  if (node.type.name === "code_block") return true;
  let html = false;
  node.descendants((child) => {
    if (child.type.name === "html") html = true;
    return !html;
  });
  return html;
}

/** The ranges of the new document that `tr` replaced, merged and in order. */
function changedRanges(tr: Transaction): [number, number][] {
  let ranges: [number, number][] = [];
  for (const map of tr.mapping.maps) {
    ranges = ranges.map(([from, to]) => [map.map(from, -1), map.map(to, 1)]);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      ranges.push([newStart, newEnd]);
    });
  }
  return ranges.sort((x, y) => x[0] - y[0]);
}
