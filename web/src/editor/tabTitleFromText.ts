const UNTITLED = "Untitled";
export const TITLE_WORDS = 5;

/** The name of a document without a path: its first five words, cut to 20 code points. */
export function tabTitleFromText(text: string): string {
  const words = text.trim().split(/\s+/u).slice(0, TITLE_WORDS).join(" ");
  const name = Array.from(words).slice(0, 20).join("");
  return name === "" ? UNTITLED : name;
}
