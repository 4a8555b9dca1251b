// Whether pasted plain text reads as Markdown, so that it is parsed rather than
// inserted as it stands.

const BLOCK_START =
  /^[^\S\n]{0,3}(?:#{1,6}\s|[-*+]\s|\d+[.)]\s|>\s|```|~~~|\|[^\n]*\|)/m;
// Each tries only at its opening delimiter and stops at the next one or a line feed.
const INLINE = /\*\*[^*\n]+\*\*|__[^_\n]+__|~~[^~\n]+~~|\*[^*\n]+\*|_[^_\n]+_/;

/**
 * "[", text, "](", target, ")" on one line. Scanned once: the obvious regular
 * expression retries every "[" to the end of the line.
 */
function hasInlineLink(text: string): boolean {
  let open = -1; // the first "[" since the last "]" or line feed
  let closeScanFrom = -1;
  let closeAt = -1; // the first ")" or line feed at or after closeScanFrom
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "[") {
      if (open < 0) open = i;
    } else if (c === "\n") {
      open = -1;
    } else if (c === "]") {
      if (text[i + 1] === "(" && open >= 0 && open < i - 1) {
        const from = i + 2;
        if (closeScanFrom < 0 || closeAt < from) {
          closeScanFrom = from;
          closeAt = from;
          while (closeAt < text.length && text[closeAt] !== ")" && text[closeAt] !== "\n")
            closeAt++;
        }
        if (closeAt > from && text[closeAt] === ")") return true;
      }
      open = -1;
    }
  }
  return false;
}

export function looksLikeMarkdown(text: string): boolean {
  return BLOCK_START.test(text) || INLINE.test(text) || hasInlineLink(text);
}
