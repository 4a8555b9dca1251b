// A long outline draws its entries in chunks, and only the chunks near the list's view:
// the web view took half a second to lay out 3,700 entries when a large file opened.
// The other chunks stand as empty boxes of their measured height, or of an estimate
// until they were drawn once.

/** Entries per chunk. */
export const CHUNK = 100;
/** Lists shorter than this are drawn whole. */
export const CHUNKED_FROM = 4 * CHUNK;
/** An entry's height until one was measured: one line of 16px text and its padding. */
export const ENTRY_HEIGHT = 35;

export interface ChunkRange {
  first: number;
  last: number;
}

export function chunkCount(entries: number): number {
  return Math.ceil(entries / CHUNK);
}

/** The entries of chunk `chunk`, as [from, to). */
export function chunkEntries(chunk: number, entries: number): [number, number] {
  return [chunk * CHUNK, Math.min(entries, (chunk + 1) * CHUNK)];
}

/**
 * The chunks that stand at least partly in [top, bottom] of the list, one view's height
 * more on either side, so that a scroll finds the next entries drawn already.
 */
export function chunksNear(heights: readonly number[], top: number, bottom: number): ChunkRange {
  const margin = bottom - top;
  let first = -1;
  let last = -1;
  for (let chunk = 0, at = 0; chunk < heights.length; at += heights[chunk]!, chunk++) {
    const end = at + heights[chunk]!;
    if (end <= top - margin) continue;
    if (at > bottom + margin) break;
    if (first < 0) first = chunk;
    last = chunk;
  }
  // Past the end (the list got shorter under the view): the last chunk.
  if (first < 0) first = last = Math.max(0, heights.length - 1);
  return { first, last };
}
