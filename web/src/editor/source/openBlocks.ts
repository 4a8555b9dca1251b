// Blocks that end only at their own end marker: whatever follows them in the file,
// blank lines included, is theirs until that marker comes.

// HTML blocks that end only at their own end marker, with that marker.
const CLOSED_HTML: [RegExp, string][] = [
  [/^<(script|pre|style|textarea)(?=[\s>]|$)/i, "</$1>"],
  [/^<!--/, "-->"],
  [/^<\?/, "?>"],
  [/^<![A-Za-z]/, ">"],
  [/^<!\[CDATA\[/, "]]>"],
];

/** A fenced code block written without its closing fence. */
export function unclosedFence(source: string): boolean {
  const text = source.replace(/^ {0,3}/, "");
  const fence = /^(`{3,}|~{3,})/.exec(text);
  if (!fence) return false;
  const lines = text.split("\n");
  const close = lines.length > 1 ? lines.at(-1)!.trim() : "";
  return !(
    /^(`+|~+)$/.test(close) &&
    close[0] === fence[1]![0] &&
    close.length >= fence[1]!.length
  );
}

/** An HTML block of a kind that blank lines do not end, written without its end marker. */
export function unclosedHtml(source: string): boolean {
  const text = source.replace(/^ {0,3}/, "");
  for (const [start, end] of CLOSED_HTML) {
    const match = start.exec(text);
    if (match)
      return !text
        .toLowerCase()
        .includes(end.replace("$1", match[1] ?? "").toLowerCase(), match[0].length);
  }
  return false;
}
