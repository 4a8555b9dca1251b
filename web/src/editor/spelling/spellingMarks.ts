import type { Node } from "@milkdown/kit/prose/model";
import type { SpellingIssue } from "../../host/types";
import type { SpellingChunk } from "./spellingChunks";
import { spellingWordKey } from "./spellingWords";

/** A misspelt word in the document, as underlined and offered in the menu. */
export interface SpellingMark {
  from: number;
  to: number;
  word: string;
  replacement: string | null;
}

/** The text a mark covers now; leaf nodes read as a blank. */
export function textOfRange(doc: Node, from: number, to: number): string {
  return doc.textBetween(from, to, "\n", " ");
}

/** The host's issues of one chunk as marks, less the words in `excluded` (word keys). */
export function issuesToMarks(
  chunk: SpellingChunk,
  issues: readonly SpellingIssue[],
  excluded: ReadonlySet<string>,
): SpellingMark[] {
  const marks: SpellingMark[] = [];
  for (const { start, length, replacement } of issues) {
    if (!Number.isInteger(start) || !Number.isInteger(length)) continue;
    if (start < 0 || length <= 0 || start + length > chunk.text.length) continue;
    const word = chunk.text.slice(start, start + length);
    if (excluded.has(spellingWordKey(word))) continue;
    marks.push({
      from: chunk.from + start,
      to: chunk.from + start + length,
      word,
      replacement: typeof replacement === "string" ? replacement : null,
    });
  }
  return marks;
}
