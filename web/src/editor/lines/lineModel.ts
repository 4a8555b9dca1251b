// Logical lines: text blocks, the lines that hard breaks make inside a block and the
// lines of code blocks; never the lines that word wrap draws.

import type { Node } from "@milkdown/kit/prose/model";
import type { EditorState } from "@milkdown/kit/prose/state";
import { codePointLength } from "../../appearance/text";
import { blockText, documentText } from "../text/blockText";
import { forEachTextBlock, selectionText } from "../textBlocks";

/** The document position where each line starts, in increasing order. */
export function lineStarts(doc: Node): number[] {
  const starts: number[] = [];
  forEachTextBlock(doc, (block, position) => {
    starts.push(position + 1);
    const text = blockText(block);
    for (let index = text.indexOf("\n"); index >= 0; index = text.indexOf("\n", index + 1)) {
      starts.push(position + index + 2);
    }
  });
  return starts;
}

/** How many line starts lie at or before `position`. */
export function linesAtOrBefore(starts: readonly number[], position: number): number {
  let low = 0;
  let high = starts.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if ((starts[middle] ?? 0) <= position) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** 1-based line and column of a position; columns count code points. */
export function lineAndColumn(
  doc: Node,
  starts: readonly number[],
  position: number,
): { line: number; column: number } {
  const p = Math.min(Math.max(position, 0), doc.content.size);
  const index = linesAtOrBefore(starts, p) - 1;
  const start = index < 0 ? p : Math.min(starts[index] ?? p, p);
  // Nothing between blocks; every inline leaf (hard break, image) is one character.
  const text = doc.textBetween(start, p, "", "\n");
  return { line: Math.max(index, 0) + 1, column: codePointLength(text) + 1 };
}

const WORD = /[\p{L}\p{N}][\p{L}\p{N}\p{M}'\u2019-]*/gu;

export function wordCount(text: string): number {
  let count = 0;
  for (const _ of text.matchAll(WORD)) count++;
  return count;
}

export interface TextCounts {
  characters: number;
  words: number;
}

export function textCounts(doc: Node): TextCounts {
  const text = documentText(doc);
  return { characters: codePointLength(text), words: wordCount(text) };
}

export interface SelectionStatistics {
  selectedCharacters: number;
  line: number;
  column: number;
}

/** Selected characters (blocks separated by "\n"), and line and column of the head. */
export function selectionStatistics(
  state: EditorState,
  starts: readonly number[] = lineStarts(state.doc),
): SelectionStatistics {
  const { head } = state.selection;
  return {
    selectedCharacters: codePointLength(selectionText(state)),
    ...lineAndColumn(state.doc, starts, head),
  };
}
