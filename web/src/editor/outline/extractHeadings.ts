import type { Node } from "@milkdown/kit/prose/model";
import { blockIndex, type HeadingRun, type OutlineHeading } from "../text/blockIndex";

export type { HeadingRun, OutlineHeading };

/** Every heading of the document in order, nested ones (quotes, lists, cells) too. */
export function extractHeadings(doc: Node): OutlineHeading[] {
  return blockIndex(doc).headings();
}

function sameRuns(a: readonly HeadingRun[], b: readonly HeadingRun[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  return a.every((run, index) => {
    const other = b[index];
    return (
      other !== undefined &&
      run.text === other.text &&
      run.bold === other.bold &&
      run.italic === other.italic &&
      run.strike === other.strike &&
      run.code === other.code
    );
  });
}

/** Whether two entries draw the same (their positions aside). */
export function sameHeadingLook(a: OutlineHeading, b: OutlineHeading): boolean {
  return (
    a.text === b.text &&
    a.level === b.level &&
    a.depth === b.depth &&
    sameRuns(a.runs, b.runs)
  );
}

/**
 * `next`, with each entry equal to the one at its place in `previous` taken from
 * `previous`; `previous` itself when nothing differs, so that the outline renders only
 * the entries that changed, and nothing when no heading did.
 */
export function keepHeadings(
  previous: readonly OutlineHeading[],
  next: readonly OutlineHeading[],
): readonly OutlineHeading[] {
  let changed = previous.length !== next.length;
  const kept = next.map((heading, index) => {
    const old = previous[index];
    if (
      old !== undefined &&
      old.position === heading.position &&
      sameHeadingLook(old, heading)
    )
      return old;
    changed = true;
    return heading;
  });
  return changed ? kept : previous;
}
