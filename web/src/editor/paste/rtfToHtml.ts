// Rich Text Format as the host reads it from the clipboard, turned into the
// small HTML the paste sanitiser and the editor's DOM parser take: paragraphs,
// headings, line breaks, bold, italic and strike. Everything else is dropped.

import { windows1252Char } from "./windows1252";

export const RTF_INPUT_LIMIT = 16_000_000;

// Destinations whose whole group is not text.
const SKIPPED = new Set([
  "fonttbl",
  "colortbl",
  "stylesheet",
  "info",
  "pict",
  "object",
  "header",
  "footer",
  "filetbl",
  "listtable",
  "listoverridetable",
  "datastore",
]);

interface State {
  bold: boolean;
  italic: boolean;
  strike: boolean;
  skip: boolean;
  uc: number;
  heading: number;
}

const isDigit = (c: string | undefined) => c !== undefined && c >= "0" && c <= "9";
const isLetter = (c: string | undefined) =>
  c !== undefined && ((c >= "a" && c <= "z") || (c >= "A" && c <= "Z"));
const isHex = (c: string | undefined) => c !== undefined && /^[0-9a-fA-F]$/.test(c);

/**
 * Style number to heading level, from "\sN" followed by "\outlinelevelD" (D 0 to 5)
 * with no brace between: the matches of that regular expression, found left to
 * right without overlap, later ones winning. Scanned in one pass: a start whose
 * search reaches a brace fails, and so does every start before that brace.
 */
export function styleHeadings(input: string): Map<number, number> {
  const levels = new Map<number, number>();
  let at = 0;
  while (at < input.length) {
    let start = input.indexOf("\\s", at);
    while (start >= 0 && !isDigit(input[start + 2])) start = input.indexOf("\\s", start + 1);
    if (start < 0) break;
    let digitsEnd = start + 2;
    while (isDigit(input[digitsEnd])) digitsEnd++;
    let i = digitsEnd;
    let level = -1;
    for (; i < input.length; i++) {
      const c = input[i];
      if (c === "{" || c === "}") break;
      if (c === "\\" && input.startsWith("outlinelevel", i + 1)) {
        const d = input.charCodeAt(i + 13) - 0x30;
        if (d >= 0 && d <= 5) {
          level = d + 1;
          break;
        }
      }
    }
    if (level > 0) {
      levels.set(Number(input.slice(start + 2, digitsEnd)), level);
      at = i + 14;
    } else {
      at = i;
    }
  }
  return levels;
}

function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

/** HTML for RTF text; "" when it does not begin with "{\rtf" or is too long. */
// A \u that is half of a surrogate pair without its other half (or whose
// halves a formatting change parted) becomes U+FFFD, as an HTML parser reads
// such a character reference: text that is no Unicode cannot be saved.
function wellFormed(text: string): string {
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, "\uFFFD");
}

export function rtfToHtml(input: string): string {
  if (!input.startsWith("{\\rtf") || input.length > RTF_INPUT_LIMIT) return "";
  const styles = styleHeadings(input);
  let state: State = { bold: false, italic: false, strike: false, skip: false, uc: 1, heading: 0 };
  const saved: State[] = [];
  let run = "";
  let paragraph = "";
  let paragraphLevel = 0;
  let drop = 0;
  const output: string[] = [];

  const emit = (text: string) => {
    if (state.skip) return;
    if (drop > 0) {
      drop--;
      return;
    }
    run += text;
    if (state.heading > paragraphLevel) paragraphLevel = state.heading;
  };
  const flush = () => {
    if (run === "") return;
    let html = escapeHtml(run);
    if (state.bold) html = `<strong>${html}</strong>`;
    if (state.italic) html = `<em>${html}</em>`;
    if (state.strike) html = `<s>${html}</s>`;
    paragraph += html;
    run = "";
  };
  const endParagraph = () => {
    flush();
    const tag = paragraphLevel > 0 ? `h${paragraphLevel}` : "p";
    output.push(`<${tag}>${paragraph}</${tag}>`);
    paragraph = "";
    paragraphLevel = 0;
  };

  let i = 0;
  while (i < input.length) {
    const c = input[i++] as string;
    if (c === "{") {
      flush();
      saved.push({ ...state });
    } else if (c === "}") {
      flush();
      state = saved.pop() ?? state;
    } else if (c === "\r" || c === "\n") {
      // line ends in RTF source are not text
    } else if (c !== "\\") {
      emit(c);
    } else {
      const next = input[i];
      if (next === "\\" || next === "{" || next === "}") {
        i++;
        emit(next);
      } else if (next === "'") {
        const hex = input.slice(i + 1, i + 3);
        i += 3;
        if (isHex(hex[0]) && isHex(hex[1])) emit(windows1252Char(parseInt(hex, 16)));
      } else if (next === "*") {
        i++;
        flush();
        state.skip = true;
      } else if (!isLetter(next)) {
        if (next !== undefined) i++;
        if (next === "~") emit("\u00a0");
        else if (next === "_") emit("\u2011");
      } else {
        const wordStart = i;
        while (isLetter(input[i])) i++;
        const word = input.slice(wordStart, i);
        const paramStart = i;
        if (input[i] === "-" && isDigit(input[i + 1])) i++;
        while (isDigit(input[i])) i++;
        const param = input.slice(paramStart, i);
        if (input[i] === " ") i++;
        const value = param === "" ? 1 : Number(param);
        if (SKIPPED.has(word)) {
          flush();
          state.skip = true;
        } else if (word === "bin") {
          i += Math.max(0, value);
        } else if (!state.skip) {
          controlWord(word, value, param);
        }
      }
    }
  }
  if (run !== "" || paragraph !== "") endParagraph();
  return wellFormed(output.join(""));

  function controlWord(word: string, value: number, param: string): void {
    switch (word) {
      case "uc":
        state.uc = Math.min(8, Math.max(0, value));
        return;
      case "u": {
        drop = 0;
        const unit = ((value < 0 ? value + 65536 : value) % 65536 + 65536) % 65536;
        emit(String.fromCharCode(unit));
        drop = state.uc;
        return;
      }
      case "par":
        endParagraph();
        return;
      case "line":
        flush();
        paragraph += "<br>";
        return;
      case "tab":
        emit("\t");
        return;
      case "emdash":
        emit("\u2014");
        return;
      case "endash":
        emit("\u2013");
        return;
      case "bullet":
        emit("\u2022");
        return;
      case "b":
      case "i":
      case "strike":
        flush();
        if (word === "b") state.bold = value !== 0;
        else if (word === "i") state.italic = value !== 0;
        else state.strike = value !== 0;
        return;
      case "plain":
        flush();
        state.bold = state.italic = state.strike = false;
        return;
      case "pard":
        flush();
        state.heading = 0;
        return;
      case "outlinelevel":
        flush();
        state.heading = value >= 0 && value <= 5 ? value + 1 : 0;
        return;
      case "s":
        flush();
        state.heading = param === "" ? 0 : (styles.get(Number(param)) ?? 0);
        return;
    }
  }
}
