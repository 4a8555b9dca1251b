import { closeHistory } from "@milkdown/kit/prose/history";
import {
  Selection,
  type EditorState,
  type Transaction,
} from "@milkdown/kit/prose/state";
import { textOfRange, type SpellingMark } from "./spellingMarks";

/** Replaces a marked word as an undo step of its own; nothing when the word changed meanwhile. */
export function replaceMarkedWord(
  state: EditorState,
  mark: SpellingMark,
  text: string,
): Transaction | null {
  const { doc } = state;
  if (mark.to > doc.content.size || mark.from < 0 || mark.from >= mark.to)
    return null;
  if (textOfRange(doc, mark.from, mark.to) !== mark.word) return null;
  const tr = state.tr.insertText(text, mark.from, mark.to);
  const end = Math.min(mark.from + text.length, tr.doc.content.size);
  tr.setSelection(Selection.near(tr.doc.resolve(end)));
  return closeHistory(tr).scrollIntoView();
}
