import { TextSelection, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import type { Node } from "@milkdown/kit/prose/model";
import { isFarRun, isRead, readRun } from "../source/farRuns";
import { blockStoreOf } from "../source/sourceMemory";
import { linesOf } from "./lineModel";

/** The Go to line dialog's value: the number of lines and the line shown first. */
export interface GoToLineValue {
  maximum: number;
  current: number;
}

export function goToLineValue(state: EditorState): GoToLineValue {
  const lines = linesOf(state.doc);
  return {
    maximum: lines.lineCount,
    current: Math.max(1, lines.linesAtOrBefore(state.selection.from)),
  };
}

export function lineRangeError(maximum: number): string {
  return `Enter a line number from 1 to ${maximum}.`;
}

/** The typed line when it is a whole number from 1 to `maximum`, else null. */
export function parseLineNumber(text: string, maximum: number): number | null {
  const line = Number(text);
  return Number.isInteger(line) && line >= 1 && line <= maximum ? line : null;
}

// The far runs before `line` not yet read count estimated lines: read them now, so that
// the line gone to is the one the status bar names once the whole file is read.
function readRunsBefore(doc: Node, line: number): void {
  for (let unread = true; unread; ) {
    const start = linesOf(doc).lineStart(line - 1) ?? doc.content.size;
    unread = false;
    doc.forEach((block, offset) => {
      if (offset >= start || !isFarRun(block) || isRead(block)) return;
      readRun(block);
      unread = true;
    });
  }
}

/** Puts the cursor at the start of a line and scrolls it into view. */
export function goToLine(
  state: EditorState,
  line: number,
  dispatch?: (tr: Transaction) => void,
): boolean {
  readRunsBefore(state.doc, line);
  let start = linesOf(state.doc).lineStart(line - 1);
  if (start === undefined) return false;
  const tr = state.tr;
  // A line in a far run: the run's blocks are loaded (no undo step), then looked up.
  if (isFarRun(state.doc.nodeAt(start)) && blockStoreOf(state)?.load(tr, start, start + 1)) {
    start = linesOf(tr.doc).lineStart(line - 1);
    if (start === undefined) return false;
  }
  dispatch?.(tr.setSelection(TextSelection.create(tr.doc, start)).scrollIntoView());
  return true;
}
