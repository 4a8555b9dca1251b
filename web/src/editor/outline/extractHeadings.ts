import type { Node } from "@milkdown/kit/prose/model";
import { blockIndex, type HeadingRun, type OutlineHeading } from "../text/blockIndex";

export type { HeadingRun, OutlineHeading };

/** Every heading of the document in order, nested ones (quotes, lists, cells) too. */
export function extractHeadings(doc: Node): OutlineHeading[] {
  return blockIndex(doc).headings();
}
