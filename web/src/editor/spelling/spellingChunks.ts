import type { Node } from "@milkdown/kit/prose/model";

/** A window of checkable text; offset i of `text` is document position from + i. */
export interface SpellingChunk {
  from: number;
  text: string;
}

export const CHUNK_LENGTH = 4000;

const HIDDEN_MARKS = new Set(["code", "inlineCode", "link"]);

export function isCodeType(node: Node): boolean {
  return node.type.spec.code === true || node.type.name.includes("code");
}

/** A text block's string: hidden text and other inline nodes stand in as blanks. */
function checkableText(block: Node): string {
  let text = "";
  block.forEach((child) => {
    if (child.isText) {
      const hidden = child.marks.some((mark) => HIDDEN_MARKS.has(mark.type.name));
      text += hidden ? " ".repeat(child.nodeSize) : (child.text ?? "");
    } else {
      text += " ".repeat(child.nodeSize);
    }
  });
  return text;
}

/** Windows of at most 4,000 characters that end just after a blank; offsets relative to the string. */
export function cutWindows(text: string): { offset: number; text: string }[] {
  const windows: { offset: number; text: string }[] = [];
  let start = 0;
  while (start < text.length) {
    let end = Math.min(text.length, start + CHUNK_LENGTH);
    if (end < text.length) {
      const blank = text.lastIndexOf(" ", end);
      if (blank > start) {
        end = blank + 1;
      } else {
        // No blank to end on: the stretch up to the next blank is never sent.
        const next = text.indexOf(" ", end);
        if (next < 0) break;
        start = next + 1;
        continue;
      }
    }
    const piece = text.slice(start, end).replaceAll("\0", " ");
    if (/\S/u.test(piece)) windows.push({ offset: start, text: piece });
    start = end;
  }
  return windows;
}

// Chunks relative to a node's own position, kept per node: an edit makes new nodes only
// along its path, so a run re-reads just the blocks that changed.
const relativeChunks = new WeakMap<Node, readonly SpellingChunk[]>();

function chunksOf(node: Node): readonly SpellingChunk[] {
  const known = relativeChunks.get(node);
  if (known !== undefined) return known;
  let chunks: SpellingChunk[] = [];
  if (node.inlineContent) {
    if (!isCodeType(node)) {
      chunks = cutWindows(checkableText(node)).map((window) => ({
        from: 1 + window.offset,
        text: window.text,
      }));
    }
  } else {
    node.forEach((child, offset) => {
      // A child at content offset o sits at o + 1 from its parent's start.
      for (const chunk of chunksOf(child)) {
        chunks.push({ from: 1 + offset + chunk.from, text: chunk.text });
      }
    });
  }
  relativeChunks.set(node, chunks);
  return chunks;
}

/**
 * The checkable windows of the document's top-level blocks `first` to `end` (exclusive),
 * in document order; every block by default.
 */
export function collectSpellingChunks(
  doc: Node,
  first = 0,
  end = doc.childCount,
): SpellingChunk[] {
  // The top node's content starts at position 0; every other node's one after its start.
  const chunks: SpellingChunk[] = [];
  let offset = 0;
  for (let index = 0; index < end; index++) {
    const child = doc.child(index);
    if (index >= first) {
      for (const chunk of chunksOf(child)) {
        chunks.push({ from: offset + chunk.from, text: chunk.text });
      }
    }
    offset += child.nodeSize;
  }
  return chunks;
}

/** The top-level blocks of `doc` that are not shared with `old`, as both sides' ranges. */
export interface ChangedBlocks {
  /** Index of the first changed block, the same in both. */
  first: number;
  /** One past the last changed block in `old` and in `doc`. */
  oldEnd: number;
  end: number;
  /** Where the changed blocks start (the same in both) and end in `doc`. */
  from: number;
  to: number;
}

/**
 * The blocks an edit from `old` to `doc` made: a transaction keeps every block it did
 * not touch, so the shared ones at both ends are found by identity. Null when every
 * block is shared.
 */
export function changedBlocks(old: Node, doc: Node): ChangedBlocks | null {
  const shorter = Math.min(old.childCount, doc.childCount);
  let first = 0;
  let from = 0;
  while (first < shorter && old.child(first) === doc.child(first)) {
    from += doc.child(first).nodeSize;
    first++;
  }
  let oldEnd = old.childCount;
  let end = doc.childCount;
  if (first === oldEnd && first === end) return null;
  let to = doc.content.size;
  while (oldEnd > first && end > first && old.child(oldEnd - 1) === doc.child(end - 1)) {
    to -= doc.child(end - 1).nodeSize;
    oldEnd--;
    end--;
  }
  return { first, oldEnd, end, from, to };
}
