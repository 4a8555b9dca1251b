// What each top-level block of a document was read from, so that a save writes the
// blocks the user did not change as they were written and only serialises the rest.
//
// Top-level nodes are immutable and shared between document values, so a block that no
// transaction touched is the same object as when it was parsed. A block that a
// transaction rebuilt inherits the origin of the block it replaced (`track`); it counts
// as unchanged again when it equals its origin, as after typing and undoing.

import { Mark, type Node } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import { isFarRun } from "./farRuns";
import { frontMatterOf } from "./frontMatterText";
import { unclosedFence, unclosedHtml } from "./openBlocks";

/** One top-level block as it was read. */
export interface SourceBlock {
  readonly node: Node;
  /** The block's own text in the file, without the line feed that ends it. */
  readonly text: string;
  /**
   * Its place among the recorded blocks of `source`; -1 once a far run's blocks took its
   * place there.
   */
  index: number;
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

interface Mutable {
  readonly text: string;
  blocks: SourceBlock[];
  gaps: string[];
  hidden: string[];
}

/**
 * Serialises consecutive top-level nodes as the whole-document serialiser writes them
 * in that place, without the final line feed.
 */
export type WriteBlocks = (nodes: readonly Node[]) => string;

/** The default separator of top-level blocks. */
const BLANK_LINE = "\n\n";
const LIST_TYPES = new Set(["bullet_list", "ordered_list"]);

// A block that starts like a list item that cannot interrupt a paragraph: numbered
// other than 1, or empty. After indented code such a line reads as a paragraph.
const LATER_ITEM =
  /^ {0,3}(?:(?!0*1[.)])\d{1,9}[.)]|(?:\d{1,9}[.)]|[*+-])[ \t]*(?:\n|$))/;
// A line that a changed bullet would turn into a rule.
const THEMATIC_BREAK = /^(?:(?:\* *){3,}|(?:- *){3,}|(?:_ *){3,})$/m;

/** The bullet, or the delimiter of an ordered list, that a list's text starts with. */
function markerOf(text: string): string | null {
  const match = /^ {0,3}(?:([*+-])|\d{1,9}([.)]))/.exec(text);
  return match ? (match[1] ?? match[2]!) : null;
}

const isList = (node: Node) => LIST_TYPES.has(node.type.name);
const startsWithList = (node: Node): boolean =>
  isList(node) ||
  (node.type.name === "blockquote" &&
    node.firstChild !== null &&
    startsWithList(node.firstChild));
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
  /** Rebuilt blocks found to write the same Markdown as their origin. */
  private readonly confirmed = new WeakSet<Node>();

  /**
   * Puts the blocks read from the text of consecutive far runs (`read`, a text of its
   * own) in the runs' place among the blocks of the text they were cut from. The
   * recorded blocks keep their objects, so that the nodes of earlier documents (the undo
   * history) still find their gaps.
   */
  expand(runs: readonly Node[], read: SourceText): void {
    const origin = runs[0] ? this.originOf(runs[0]) : undefined;
    if (origin === undefined) return;
    const source = origin.source as unknown as Mutable;
    const at = origin.index;
    const count = runs.length;
    if (runs.some((run, k) => source.blocks[at + k]?.node !== run)) return;
    const gaps = read.gaps.slice();
    const hidden = read.hidden.slice();
    gaps[0] = source.gaps[at]! + gaps[0]!;
    hidden[0] = source.hidden[at]! + hidden[0]!;
    gaps[gaps.length - 1] += source.gaps[at + count]!;
    hidden[hidden.length - 1] += source.hidden[at + count]!;
    const blocks = read.blocks.map((block): SourceBlock => ({ node: block.node, text: block.text, index: 0, source }));
    const gone = source.blocks.splice(at, count, ...blocks);
    source.gaps.splice(at, count + 1, ...gaps);
    source.hidden.splice(at, count + 1, ...hidden);
    for (let i = at; i < source.blocks.length; i++) source.blocks[i]!.index = i;
    for (const block of gone) block.index = -1;
    for (const block of blocks) this.origins.set(block.node, block);
  }

  /** Remembers the blocks of a text that stands in no document of its own. */
  adopt(source: SourceText): void {
    for (const block of source.blocks) this.origins.set(block.node, block);
  }

  /** `after` writes the same text as `before` (far runs turned into their blocks). */
  carry(before: Node, after: Node): void {
    const whole = this.documents.get(before);
    if (whole) this.documents.set(after, whole);
  }

  /** Remembers a parsed document and the source of each of its recorded blocks. */
  remember(doc: Node, source: SourceText): void {
    this.documents.set(doc, source);
    for (const block of source.blocks) this.origins.set(block.node, block);
  }

  /** The block `node` was read from or grew out of, if any. */
  originOf(node: Node): SourceBlock | undefined {
    const origin = this.origins.get(node);
    return origin !== undefined && origin.index >= 0 ? origin : undefined;
  }

  /** True when `node` is still the block it was read as. */
  isKept(node: Node): boolean {
    const origin = this.origins.get(node);
    if (origin === undefined) return false;
    if (origin.node === node || this.confirmed.has(node)) return true;
    if (!sameMarkdown(origin.node, node)) return false;
    this.confirmed.add(node);
    return true;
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
    const text = this.compose(pieces, write);
    // A rule kept as "---" that now opens the file would read as front matter.
    if (
      pieces[0]!.kept !== null &&
      frontMatterOf(text) !== null &&
      children[0]!.type.name !== "front_matter"
    ) {
      pieces[0]!.kept = null;
      return this.compose(pieces, write);
    }
    return text;
  }

  private compose(pieces: Piece[], write: WriteBlocks): string {
    let text = "";
    let previousMarker: string | null = null;
    // Whether the text so far ends with a list or indented code, which an indented
    // code block would continue.
    let continuable = false;
    let previousAsRead = false;
    // Pieces written through the serialiser, some already to look ahead.
    const writes = new Map<Piece, string>();
    const fresh = (piece: Piece): string => {
      const text = writes.get(piece) ?? write(piece.nodes);
      writes.set(piece, text);
      return text;
    };
    // The last block before the current piece that was read, if any.
    let lastRead: SourceBlock | undefined;
    pieces.forEach((piece, index) => {
      const previous = pieces[index - 1];
      let gap = previous ? this.between(previous, piece) : this.leading(piece);
      gap += this.hiddenAround(pieces, index, lastRead);
      lastRead = this.originOf(piece.nodes.at(-1)!) ?? lastRead;
      const list = singleList(piece);
      let written = piece.kept;
      // Two lists with one marker would read back as one list.
      if (written !== null && list && markerOf(written) === previousMarker && !this.partsOfOneList(previous, piece))
        written = null;
      const next = pieces[index + 1];
      if (
        written !== null &&
        ((isIndentedCode(piece) &&
          // A rewritten list may now end in an item that takes the code in.
          ((continuable && !(previousAsRead && this.follows(previous!, piece))) ||
            // Kept indented code that did not follow it would join it, and after it
            // some text reads differently.
            (next !== undefined &&
              (next.kept !== null
                ? !this.follows(piece, next)
                : dependsOnContext(next, fresh(next)))))) ||
          // Text that reads differently after some blocks stays only where it was: after
          // the block it followed, as read or, when that block ends at its own last line,
          // whatever that block's text.
          (dependsOnContext(piece) &&
            !(previous
              ? this.follows(previous, piece) && (previousAsRead || SELF_ENDING.has(previous.nodes.at(-1)!.type.name))
              : this.originOf(piece.nodes[0]!)?.index === 0)))
      )
        written = null;
      previousAsRead = written !== null;
      if (written === null) {
        // Text of the gap (a definition) right before would take a rewritten block's
        // first line as its own continuation: a title, or paragraph text. Apart from it,
        // an indentation that only a continuation line could have would start code.
        gap = gap.replace(/(\S[^\n]*\n)[ \t]*$/, "$1\n");
        written = fresh(piece);
        if (list) {
          const nextMarker =
            next?.kept != null && singleList(next) ? markerOf(next.kept) : null;
          written = this.relabel(list, written, [
            this.partsOfOneList(previous, piece) ? null : previousMarker,
            this.partsOfOneList(piece, next) ? null : nextMarker,
          ]);
          // A list keeps the indentation it was written with: at the margin its items
          // would take in an indented block after it.
          const indent = this.indentOf(list);
          if (indent) {
            gap = gap.replace(/(^|\n)[ \t]*$/, "$1");
            written = indent + written.replace(/\n(?=[^\n])/g, `\n${indent}`);
          }
        }
      }
      previousMarker = list ? markerOf(written) : null;
      const last = piece.nodes.at(-1)!;
      continuable =
        isList(last) ||
        (last.type.name === "code_block" && indentedCode(written));
      text += gap + written;
    });
    const last = pieces.at(-1)!;
    // As the serialiser, no second line feed after a block written as one (a paragraph
    // holding only a line break).
    if (!this.originOf(last.nodes.at(-1)!) && text.endsWith("\n")) return text;
    return text + this.trailing(last);
  }

  /**
   * Cuts the blocks into pieces. The serialiser gives a list a marker that keeps it
   * apart from a list just before it, and passes that marker on to the first list
   * inside the next block; such a run is one piece, kept only when every block in it is
   * unchanged and in its original order.
   */
  private pieces(children: Node[]): Piece[] {
    const pieces: Piece[] = [];
    for (let i = 0; i < children.length; ) {
      let j = i + 1;
      if (isList(children[i]!)) {
        while (j < children.length && isList(children[j]!)) j++;
        if (j < children.length && startsWithList(children[j]!)) j++;
        // With a memory each list is a piece of its own and keeps apart by its marker.
        if (children.slice(i, j).some((node) => this.origins.has(node))) j = i + 1;
      }
      const nodes = children.slice(i, j);
      pieces.push({ nodes, kept: this.keptText(nodes, i, children) });
      i = j;
    }
    return pieces;
  }

  /**
   * A rewritten list keeps the marker it was written with where it can, and takes
   * another where a neighbouring list has it.
   */
  private relabel(list: Node, written: string, avoid: (string | null)[]): string {
    const ordered = list.type.name === "ordered_list";
    const origin = this.originOf(list);
    const own =
      origin && origin.node.type === list.type ? markerOf(origin.text) : null;
    const choices = [own, markerOf(written), ...(ordered ? [".", ")"] : ["-", "*", "+"])];
    for (const marker of choices) {
      if (marker === null || avoid.includes(marker)) continue;
      if (marker === markerOf(written)) return written;
      const relabelled = ordered
        ? written.replace(/^(\d{1,9})[.)]/gm, `$1${marker}`)
        : written.replace(/^[*+-](?=[ \t]|$)/gm, marker);
      if (!THEMATIC_BREAK.test(relabelled)) return relabelled;
    }
    return written;
  }

  /** The indentation of the first line of the block `node` was read from. */
  private indentOf(node: Node): string | undefined {
    const origin = this.originOf(node);
    if (origin === undefined || origin.node.type !== node.type) return undefined;
    return /(?:^|\n)( {1,3})$/.exec(origin.source.gaps[origin.index]!)?.[1];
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
      mayBeOpen(origin)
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

  /**
   * The text between blocks that gave no block of its own (link reference definitions)
   * and that no gap written so far holds: before a block that was not read it would be
   * lost, as its neighbours are not written with the gap between them. It goes right
   * before the first such block: from after the last block read up to the next one read.
   */
  private hiddenAround(pieces: Piece[], index: number, lastRead: SourceBlock | undefined): string {
    if (this.originOf(pieces[index]!.nodes[0]!)) return "";
    const previous = pieces[index - 1];
    // Only where the run of blocks not read begins.
    if (previous && !this.originOf(previous.nodes.at(-1)!)) return "";
    const next = pieces
      .slice(index + 1)
      .map((piece) => this.originOf(piece.nodes[0]!))
      .find((origin) => origin !== undefined);
    const source = lastRead?.source ?? next?.source;
    if (source === undefined) return "";
    const from = lastRead?.source === source ? lastRead.index + 1 : 0;
    const to = next?.source === source ? next.index + 1 : source.gaps.length;
    const hidden = hiddenText(source, from, to);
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

  /**
   * True when `left` ends and `right` starts with parts of one long list, cut apart
   * between two of its items (each a list, or a far run not read yet): beside each other,
   * with their marker and the gap as read, they read back as that list. (Lists read
   * whole have another marker or text between them.)
   */
  private partsOfOneList(left: Piece | undefined, right: Piece | undefined): boolean {
    const a = left?.nodes.at(-1);
    const b = right?.nodes[0];
    if (a === undefined || b === undefined) return false;
    const from = this.originOf(a);
    const to = this.originOf(b);
    const part = (node: Node, origin: SourceBlock) => isFarRun(node) || (isList(node) && origin.node.type === node.type);
    return (
      from !== undefined &&
      to !== undefined &&
      from.source === to.source &&
      to.index === from.index + 1 &&
      part(a, from) &&
      part(b, to) &&
      (isFarRun(a) || isFarRun(b) || a.type === b.type) &&
      markerOf(from.text) !== null &&
      markerOf(from.text) === markerOf(to.text) &&
      to.source.gaps[to.index]!.trim() === ""
    );
  }

  /** True when `right` came right after `left` in the text they were read from. */
  private follows(left: Piece, right: Piece): boolean {
    const from = this.originOf(left.nodes.at(-1)!);
    const to = this.originOf(right.nodes[0]!);
    return (
      from !== undefined &&
      to !== undefined &&
      from.source === to.source &&
      to.index === from.index + 1
    );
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
          (sameKind && (hasBlankLine(gap) || endsApart(a, b))) ||
          this.partsOfOneList(left, right)
        )
          return gap;
      }
      if (partsOfOneParagraph(a, from, b, to)) return gap;
      if (to.index > from.index) {
        const hidden = hiddenText(to.source, from.index + 1, to.index + 1);
        if (hidden) return BLANK_LINE + hidden + BLANK_LINE;
      }
    }
    return BLANK_LINE;
  }
}

/**
 * True when `a` (read as `from`) and `b` (read as `to`, later in the same text) are parts
 * of one long paragraph, cut apart between two of its lines (each a paragraph, or a far
 * run not read yet), with at most parts of it in between that were joined to one of them
 * or deleted: a line end alone between them reads them back as that paragraph.
 * (Paragraphs read whole have a blank line or another block between them.)
 */
function partsOfOneParagraph(a: Node, from: SourceBlock, b: Node, to: SourceBlock): boolean {
  const part = (node: Node, origin: SourceBlock) =>
    isFarRun(node) || (node.type.name === "paragraph" && origin.node.type === node.type);
  return (
    to.index > from.index &&
    part(a, from) &&
    part(b, to) &&
    to.source.gaps.slice(from.index + 1, to.index + 1).every((gap) => /^\r?\n$/.test(gap)) &&
    to.source.blocks.slice(from.index + 1, to.index).every((block) => part(block.node, block))
  );
}

// Attributes that the editor derives from the content and the serialiser never writes.
const DERIVED: Record<string, readonly string[]> = {
  heading: ["id"],
  list_item: ["label", "listType"],
};

/** `Node.eq`, except for derived attributes. */
function sameMarkdown(a: Node, b: Node): boolean {
  if (a === b) return true;
  if (!a.sameMarkup(b)) {
    const derived = DERIVED[a.type.name];
    if (
      a.type !== b.type ||
      derived === undefined ||
      !Mark.sameSet(a.marks, b.marks) ||
      !sameAttrsBesides(a.attrs, b.attrs, derived)
    )
      return false;
  }
  if (a.isText) return a.text === b.text;
  if (a.childCount !== b.childCount) return false;
  for (let i = 0; i < a.childCount; i++)
    if (!sameMarkdown(a.child(i), b.child(i))) return false;
  return true;
}

function sameAttrsBesides(
  a: Node["attrs"],
  b: Node["attrs"],
  derived: readonly string[],
): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const key of keys)
    if (!derived.includes(key) && JSON.stringify(a[key]) !== JSON.stringify(b[key]))
      return false;
  return true;
}

/**
 * Kept text whose reading depends on what stands before it: a line like a list item
 * that cannot interrupt a paragraph reads as a paragraph after indented code, and an
 * indented first line outside code continues a paragraph where one precedes it.
 */
function dependsOnContext(piece: Piece, text = piece.kept): boolean {
  if (text === null) return false;
  // Also inside the first line's list items and quotes, where the parser carries on
  // reading as after a paragraph.
  let first = text;
  for (let inner = first; ; first = inner) {
    inner = first.replace(/^ {0,3}(?:[*+-]|\d{1,9}[.)]|>)[ \t]+/, "");
    if (inner === first) break;
    if (LATER_ITEM.test(inner)) return true;
  }
  return (
    LATER_ITEM.test(text) ||
    (piece.nodes[0]!.type.name !== "code_block" && indentedCode(text))
  );
}

function isIndentedCode(piece: Piece): boolean {
  const [node] = piece.nodes;
  return (
    piece.nodes.length === 1 &&
    node!.type.name === "code_block" &&
    piece.kept !== null &&
    indentedCode(piece.kept)
  );
}

function singleList(piece: Piece): Node | null {
  const [node] = piece.nodes;
  return piece.nodes.length === 1 && isList(node!) ? node! : null;
}

// Blocks that end at their own last line, and blocks that end a paragraph before them,
// whatever their text: beside them a single line feed still separates.
const SELF_ENDING = new Set(["heading", "code_block", "hr", "front_matter"]);
const INTERRUPTING = new Set(["heading", "code_block", "hr", "blockquote"]);

function endsApart(left: Node, right: Node): boolean {
  return (
    SELF_ENDING.has(left.type.name) ||
    // An empty paragraph is written as an HTML line, which runs on to a blank line.
    (left.type.name === "paragraph" &&
      left.content.size > 0 &&
      interrupts(right))
  );
}

/** True when `node` ends a paragraph it follows, as written. */
function interrupts(node: Node): boolean {
  if (INTERRUPTING.has(node.type.name)) return true;
  // Only a list whose first item has text, and when numbered, starts at 1.
  if (!isList(node) || (node.type.name === "ordered_list" && node.attrs["order"] !== 1))
    return false;
  const first = node.firstChild?.firstChild;
  return first != null && !isEmptyParagraph(first);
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

/**
 * A fenced code block without its closing fence, or an HTML block without its end
 * marker: either runs on into whatever follows it.
 */
function mayBeOpen(block: SourceBlock): boolean {
  return block.node.type.name === "code_block"
    ? unclosedFence(block.text)
    : unclosedHtml(block.text);
}

/** The ranges of the new document that `tr` replaced, merged and in order. */
function changedRanges(tr: Transaction): [number, number][] {
  let ranges: [number, number][] = [];
  tr.mapping.maps.forEach((map, index) => {
    ranges = ranges.map(([from, to]) => [map.map(from, -1), map.map(to, 1)]);
    let moved = false;
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      ranges.push([newStart, newEnd]);
      moved = true;
    });
    // Mark and attribute steps move no positions but still rebuild the blocks they touch.
    const step = tr.steps[index] as { from?: unknown; to?: unknown; pos?: unknown } | undefined;
    if (moved) return;
    if (typeof step?.from === "number" && typeof step.to === "number")
      ranges.push([step.from, step.to]);
    else if (typeof step?.pos === "number") ranges.push([step.pos, step.pos + 1]);
  });
  return ranges.sort((x, y) => x[0] - y[0]);
}
