import type { CSSProperties } from "react";
import type { Appearance } from "../../appearance/normalizeAppearance";

const TIGHT_FONTS = ["Consolas", "Cascadia Code"];

/** The canvas's style variables, which the stylesheet reads. */
export function canvasStyle(appearance: Appearance): CSSProperties {
  const { fontFamily, fontSize, fontStyle, zoom } = appearance;
  const bold = fontStyle === "bold" || fontStyle === "boldItalic";
  const italic = fontStyle === "italic" || fontStyle === "boldItalic";
  return {
    "--editor-font": `"${fontFamily}", sans-serif`,
    "--editor-size": `${fontSize}px`,
    "--editor-scale": String(zoom / 100),
    "--editor-weight": bold ? "700" : "400",
    "--editor-leading": TIGHT_FONTS.some((font) => fontFamily.includes(font))
      ? "1.25"
      : "1.5",
    "--editor-style": italic ? "italic" : "normal",
  } as CSSProperties;
}

export function canvasClass(appearance: Appearance): string {
  return appearance.wordWrap ? "quorvane-canvas" : "quorvane-canvas no-wrap";
}
