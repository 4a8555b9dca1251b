import type { Correction } from "../../appearance/normalizeSpellingSettings";

/** How the personal dictionary, the ignore list and corrections compare words. */
export function spellingWordKey(word: string): string {
  return word.normalize("NFC").toLowerCase();
}

function firstUpper(text: string): string {
  const first = String.fromCodePoint(text.codePointAt(0) ?? 0);
  return text === "" ? text : first.toUpperCase() + text.slice(first.length);
}

/** The saved correction for a typed word, in the word's own capitalisation. */
export function correctionFor(
  word: string,
  corrections: readonly Correction[],
): string | undefined {
  const key = spellingWordKey(word);
  const found = corrections.find(
    (correction) => spellingWordKey(correction.from) === key,
  );
  if (found === undefined) return undefined;
  if (word === word.toUpperCase()) return found.to.toUpperCase();
  const first = String.fromCodePoint(word.codePointAt(0) ?? 0);
  if (first === first.toUpperCase()) return firstUpper(found.to);
  return found.to;
}

const WORD_PART = /[\p{L}\p{N}\p{M}'’-]/u;
const WORD_START = /[\p{L}\p{M}]/u;

/** The word that ends where `text` ends: a letter or mark, then word characters. */
export function wordBefore(text: string): string {
  let start = text.length;
  while (start > 0) {
    // Step back over a whole code point, so astral letters stay whole.
    const low = text.charCodeAt(start - 1);
    const size =
      low >= 0xdc00 && low <= 0xdfff && start > 1 ? 2 : 1;
    if (!WORD_PART.test(text.slice(start - size, start))) break;
    start -= size;
  }
  let word = text.slice(start);
  while (word !== "" && !WORD_START.test(String.fromCodePoint(word.codePointAt(0) ?? 0))) {
    word = word.slice(String.fromCodePoint(word.codePointAt(0) ?? 0).length);
  }
  return word;
}
