import { isPlainObject } from "./text";

// These limits are UTF-16 units, the string length, as the host counts them.

export interface Correction {
  from: string;
  to: string;
}

export interface SpellingSettings {
  spellcheck: boolean;
  autocorrect: boolean;
  spellLanguages: string[];
  dictionary: string[];
  corrections: Correction[];
}

function textList(
  value: unknown,
  maxLength: number,
  maxCount: number,
): string[] {
  if (!Array.isArray(value)) return [];
  const kept: string[] = [];
  const seen = new Set<string>();
  for (const item of value) {
    if (kept.length === maxCount) break;
    if (typeof item !== "string" || item.includes("\0")) continue;
    if (item.length > maxLength) continue;
    const trimmed = item.trim();
    if (trimmed === "" || seen.has(trimmed)) continue;
    seen.add(trimmed);
    kept.push(trimmed);
  }
  return kept;
}

function correctionText(value: unknown): value is string {
  if (typeof value !== "string" || value.includes("\0")) return false;
  return value.length >= 1 && value.length <= 128;
}

function corrections(value: unknown): Correction[] {
  if (!Array.isArray(value)) return [];
  const kept: Correction[] = [];
  for (const item of value) {
    if (kept.length === 256) break;
    if (!isPlainObject(item)) continue;
    const { from, to } = item;
    if (!correctionText(from) || !correctionText(to) || /\s/u.test(from))
      continue;
    kept.push({ from, to });
  }
  return kept;
}

export function normalizeSpellingSettings(value: unknown): SpellingSettings {
  const source = isPlainObject(value) ? value : {};
  return {
    spellcheck:
      typeof source.spellcheck === "boolean" ? source.spellcheck : true,
    autocorrect: source.autocorrect === true,
    spellLanguages: textList(source.spellLanguages, 85, 8),
    dictionary: textList(source.dictionary, 128, 2048),
    corrections: corrections(source.corrections),
  };
}
