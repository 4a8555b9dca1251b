/** A text as a CSS string literal. */
export function cssString(text: string): string {
  const escaped = text.replace(/["\\]/g, "\\$&").replace(
    /[\u0000-\u001f\u007f]/g,
    (character) => `\\${character.charCodeAt(0).toString(16)} `,
  );
  return `"${escaped}"`;
}
