// Page limits count Unicode code points, not UTF-16 units.

export function codePointLength(text: string): number {
  let count = 0;
  for (const _ of text) count++;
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
