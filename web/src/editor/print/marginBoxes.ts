// Header and footer texts with their codes, turned into the contents of the page's
// margin boxes.

import { cssString } from "./cssString";

export interface MarginValues {
  title: string;
  date: string;
  time: string;
}

export interface MarginParts {
  left: string;
  center: string;
  right: string;
}

const ALIGNMENT: Record<string, keyof MarginParts> = {
  l: "left",
  c: "center",
  r: "right",
};

/** "&l", "&c" and "&r" choose the part that the following text goes to. */
export function splitMarginText(text: string): MarginParts {
  const parts: MarginParts = { left: "", center: "", right: "" };
  let current: keyof MarginParts = "center";
  for (let index = 0; index < text.length; index++) {
    const alignment = text[index] === "&" ? ALIGNMENT[text[index + 1] ?? ""] : undefined;
    if (alignment !== undefined) {
      current = alignment;
      index++;
    } else {
      parts[current] += text[index];
    }
  }
  return parts;
}

/**
 * One part as the value of `content`: none when empty, else its pieces around the
 * codes, each a CSS string or the page counter, joined by spaces that print nothing.
 */
export function marginContent(part: string, values: MarginValues): string {
  if (part === "") return "none";
  return part
    .split(/(&[fpdt])/)
    .map((piece) => {
      switch (piece) {
        case "&p":
          return "counter(page)";
        case "&f":
          return cssString(values.title);
        case "&d":
          return cssString(values.date);
        case "&t":
          return cssString(values.time);
        default:
          return cssString(piece);
      }
    })
    .join(" ");
}
