// Logical lines: text blocks, the lines that hard breaks make inside a block and the
// lines of code blocks; never the lines that word wrap draws.

import type { Node } from "@milkdown/kit/prose/model";
import type { EditorState } from "@milkdown/kit/prose/state";
import { codePointLength } from "../../appearance/text";
import { blockIndex } from "../text/blockIndex";
import { typingAreaStart } from "../text/typingArea";
import { selectionText } from "../textBlocks";

export { wordCount } from "../text/blockIndex";

/** The lines of one document value, without listing them all. */
export interface Lines {
  readonly lineCount: number;
  /** Where line `index` (0-based) starts; undefined past the last line. */
  lineStart(index: number): number | undefined;
  /** How many line starts lie at or before `position`. */
  linesAtOrBefore(position: number): number;
}

export function linesOf(doc: Node): Lines {
  return blockIndex(doc);
}

/** The document position where each line starts, in increasing order. */
export function lineStarts(doc: Node): number[] {
  const lines = linesOf(doc);
  return Array.from({ length: lines.lineCount }, (_, index) => lines.lineStart(index) ?? 0);
}

/** 1-based line and column of a position; columns count code points. */
export function lineAndColumn(
  doc: Node,
  lines: Lines,
  position: number,
): { line: number; column: number } {
  const p = Math.min(Math.max(position, 0), doc.content.size);
  // Below the last line, where the next one will be.
  const typingArea = typingAreaStart(doc);
  if (typingArea !== null && p > typingArea) return { line: lines.lineCount + 1, column: 1 };
  const index = lines.linesAtOrBefore(p) - 1;
  const start = index < 0 ? p : Math.min(lines.lineStart(index) ?? p, p);
  // Nothing between blocks; every inline leaf (hard break, image) is one character.
  const text = doc.textBetween(start, p, "", "\n");
  return { line: Math.max(index, 0) + 1, column: codePointLength(text) + 1 };
}

export interface TextCounts {
  characters: number;
  words: number;
}

export function textCounts(doc: Node): TextCounts {
  const { characters, words } = blockIndex(doc);
  return { characters, words };
}

export interface SelectionStatistics {
  selectedCharacters: number;
  line: number;
  column: number;
}

/** Selected characters (blocks separated by "\n"), and line and column of the head. */
export function selectionStatistics(state: EditorState): SelectionStatistics {
  const { head } = state.selection;
  return {
    selectedCharacters: codePointLength(selectionText(state)),
    ...lineAndColumn(state.doc, linesOf(state.doc), head),
  };
}
