import { normalizePageSetup, type PageSetup } from "./normalizePageSetup";
import {
  normalizeSpellingSettings,
  type SpellingSettings,
} from "./normalizeSpellingSettings";
import { isPlainObject } from "./text";

export const FONT_FAMILIES = [
  "Segoe UI",
  "Arial",
  "Calibri",
  "Consolas",
  "Cascadia Code",
  "Georgia",
  "Times New Roman",
] as const;

export type FontFamily = (typeof FONT_FAMILIES)[number];
export type OutlineDock = "left" | "right" | "floating";
export type ThemeChoice = "system" | "light" | "dark";
export type FontStyle = "regular" | "bold" | "italic" | "boldItalic";

export interface Appearance extends SpellingSettings {
  printPage: PageSetup | null;
  outlineWordWrap: boolean;
  outlineWidth: number;
  outlineVisible: boolean;
  outlineDock: OutlineDock;
  theme: ThemeChoice;
  fontFamily: FontFamily;
  fontSize: number;
  fontStyle: FontStyle;
  zoom: number;
  wordWrap: boolean;
  statusBar: boolean;
  lineNumbers: boolean;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function choice<T extends string>(
  value: unknown,
  kept: readonly T[],
  fallback: T,
): T {
  return typeof value === "string" &&
    (kept as readonly string[]).includes(value)
    ? (value as T)
    : fallback;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

// Math.round rounds halves up (149.5 → 150), which is the rule here.
function wholeInRange(
  value: unknown,
  min: number,
  max: number,
  fallback: number,
): number {
  return typeof value === "number" && Number.isFinite(value)
    ? clamp(Math.round(value), min, max)
    : fallback;
}

/** Builds a fresh record of exactly the 18 keys, in their order, from any value. */
export function normalizeAppearance(value: unknown): Appearance {
  const source = isPlainObject(value) ? value : {};
  const spelling = normalizeSpellingSettings(source);
  const fontSize = source.fontSize;
  return {
    spellcheck: spelling.spellcheck,
    autocorrect: spelling.autocorrect,
    spellLanguages: spelling.spellLanguages,
    dictionary: spelling.dictionary,
    corrections: spelling.corrections,
    printPage: normalizePageSetup(source.printPage),
    outlineWordWrap: flag(source.outlineWordWrap, true),
    outlineWidth: wholeInRange(source.outlineWidth, 150, 600, 245),
    outlineVisible: flag(source.outlineVisible, true),
    outlineDock: choice(source.outlineDock, ["right", "floating"], "left"),
    theme: choice(source.theme, ["light", "dark"], "system"),
    fontFamily: choice(source.fontFamily, FONT_FAMILIES, "Segoe UI"),
    fontSize:
      typeof fontSize === "number" && Number.isFinite(fontSize)
        ? clamp(fontSize, 8, 96)
        : 16,
    fontStyle: choice(
      source.fontStyle,
      ["bold", "italic", "boldItalic"],
      "regular",
    ),
    zoom: wholeInRange(source.zoom, 50, 300, 100),
    wordWrap: flag(source.wordWrap, true),
    statusBar: flag(source.statusBar, true),
    lineNumbers: source.lineNumbers === true,
  };
}
