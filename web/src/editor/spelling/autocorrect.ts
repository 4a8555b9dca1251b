import { closeHistory } from "@milkdown/kit/prose/history";
import type { EditorView } from "@milkdown/kit/prose/view";
import { isCodeType } from "./spellingChunks";
import { spellingPluginKey, type MarkSpec, type SpellingOptions } from "./spellingKey";
import { correctionFor, spellingWordKey, wordBefore } from "./spellingWords";

const TRIGGER = /^(?:\s|[.,!?;:])$/u;
const NO_CORRECTION_MARKS = new Set(["code", "inlineCode", "link"]);

/** The replacement for the word before the cursor, from the corrections, else the host. */
function replacementFor(
  view: EditorView,
  word: string,
  cursor: number,
  options: SpellingOptions,
): string | undefined {
  const saved = correctionFor(word, options.corrections);
  if (saved !== undefined) return saved;
  const start = cursor - word.length;
  const exact = spellingPluginKey
    .getState(view.state)
    ?.find(start, cursor)
    .find((decoration) => decoration.from === start && decoration.to === cursor);
  const replacement = (exact?.spec as MarkSpec | undefined)?.replacement;
  return typeof replacement === "string" ? replacement : undefined;
}

/**
 * Typing a blank or a punctuation mark right after a word replaces the word by its
 * correction, in one undo step with the typed character. False lets the input through.
 */
export function autocorrectInput(
  view: EditorView,
  from: number,
  to: number,
  text: string,
  options: SpellingOptions,
): boolean {
  if (!options.enabled || !options.autocorrect) return false;
  if (view.composing || from !== to || !TRIGGER.test(text)) return false;
  const { state } = view;
  const $cursor = state.doc.resolve(from);
  if (isCodeType($cursor.parent)) return false;
  // The word's own marks count too: at the end of inline code the cursor has none.
  const marks = [
    ...(state.storedMarks ?? $cursor.marks()),
    ...($cursor.nodeBefore?.marks ?? []),
  ];
  if (marks.some((mark) => NO_CORRECTION_MARKS.has(mark.type.name)))
    return false;
  const word = wordBefore(
    $cursor.parent.textBetween(0, $cursor.parentOffset, undefined, " "),
  );
  if (word === "") return false;
  const key = spellingWordKey(word);
  if ([...options.ignored, ...options.dictionary].some((entry) => spellingWordKey(entry) === key))
    return false;
  const replacement = replacementFor(view, word, from, options);
  if (replacement === undefined || replacement === "" || replacement === word)
    return false;
  const tr = state.tr.insertText(replacement, from - word.length, from);
  tr.insertText(text);
  view.dispatch(closeHistory(tr).scrollIntoView());
  return true;
}
