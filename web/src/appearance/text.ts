// Page limits count Unicode code points, not UTF-16 units.

const SURROGATE = /[\uD800-\uDFFF]/;

/** The code points of `text`: its UTF-16 units less one for each surrogate pair. */
export function codePointLength(text: string): number {
  // Most texts hold no surrogate at all, and the engine's scan finds that at once.
  if (!SURROGATE.test(text)) return text.length;
  let count = text.length;
  for (let i = 0; i < text.length - 1; i++) {
    if ((text.charCodeAt(i) & 0xfc00) === 0xd800 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      count--;
      i++;
    }
  }
  return count;
}

export function firstCodePoints(text: string, limit: number): string {
  return Array.from(text).slice(0, limit).join("");
}

export function isPlainObject(
  value: unknown,
): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
