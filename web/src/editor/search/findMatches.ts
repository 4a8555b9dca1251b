import type { Node } from "@milkdown/kit/prose/model";
import { isFarRun, summariseFarRuns, summaryOf } from "../source/farRuns";
import { blockText } from "../text/blockText";
import type { SearchOptions } from "./searchOptions";

/** A found range of document positions, from < to. */
export interface Match {
  from: number;
  to: number;
}

export interface Step {
  match: Match | null;
  feedback: string;
}

export const NO_RESULTS = "No results";
export const END_REACHED = "End of document reached";
export const BEGINNING_REACHED = "Beginning of document reached";
export const WRAPPED_PREFIX = "Wrapped · ";

const PATTERN_CHARACTERS = /[.*+?^${}()|[\]\\]/g;
const WORD_CHARACTER = /^[\p{L}\p{M}\p{N}_]$/u;

/** The query as a literal pattern: every pattern character is escaped. */
export function escapeQuery(query: string): string {
  return query.replace(PATTERN_CHARACTERS, "\\$&");
}

function isWordCharacter(character: string | undefined): boolean {
  return character !== undefined && WORD_CHARACTER.test(character);
}

// Whole code points: a surrogate pair on either side is read as one character.
function characterBefore(text: string, index: number): string | undefined {
  if (index <= 0) return undefined;
  const low = text.charCodeAt(index - 1);
  if (low >= 0xdc00 && low <= 0xdfff && index >= 2) {
    const high = text.charCodeAt(index - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(index - 2, index);
  }
  return text[index - 1];
}

function characterAt(text: string, index: number): string | undefined {
  const code = text.codePointAt(index);
  return code === undefined ? undefined : String.fromCodePoint(code);
}

function queryPattern(options: SearchOptions): RegExp {
  return new RegExp(escapeQuery(options.query), options.matchCase ? "gu" : "giu");
}

function optionsKey(options: SearchOptions): string {
  return JSON.stringify([options.query, options.matchCase, options.wholeWord]);
}

// The matches of one top-level block, from its start; reused while the block and the
// options stay the same, so a search after an edit only reads the edited blocks.
const matchesByBlock = new WeakMap<Node, { key: string; matches: Match[] }>();

// The text of every text block of a far run, for finding matches without its blocks.
summariseFarRuns("texts", (blocks) => {
  const texts: string[] = [];
  for (const block of blocks)
    if (block.isTextblock) texts.push(blockText(block));
    else
      block.descendants((node) => {
        if (node.isTextblock) texts.push(blockText(node));
        return !node.isTextblock;
      });
  return texts;
});

function textMatches(text: string, pattern: RegExp, options: SearchOptions): Match[] {
  const matches: Match[] = [];
  for (const found of text.matchAll(pattern)) {
    const start = found.index;
    const end = start + found[0].length;
    if (
      options.wholeWord &&
      (isWordCharacter(characterBefore(text, start)) || isWordCharacter(characterAt(text, end)))
    )
      continue;
    matches.push({ from: start, to: end });
  }
  return matches;
}

function matchesOfTextBlock(
  block: Node,
  offset: number,
  pattern: RegExp,
  options: SearchOptions,
  matches: Match[],
): void {
  for (const { from, to } of textMatches(blockText(block), pattern, options))
    matches.push({ from: offset + 1 + from, to: offset + 1 + to });
}

/** The matches inside one top-level block, relative to the block's start. */
export function blockMatches(block: Node, options: SearchOptions): readonly Match[] {
  if (options.query === "") return [];
  const key = optionsKey(options);
  const kept = matchesByBlock.get(block);
  if (kept?.key === key) return kept.matches;
  const pattern = queryPattern(options);
  const matches: Match[] = [];
  if (isFarRun(block)) {
    // Each match in a far run is the run itself until its blocks are loaded.
    for (const text of summaryOf<string[]>(block, "texts", true) ?? [])
      for (let i = textMatches(text, pattern, options).length; i > 0; i--) matches.push({ from: 0, to: 1 });
  } else if (block.isTextblock) matchesOfTextBlock(block, 0, pattern, options, matches);
  else
    block.descendants((node, position) => {
      if (!node.isTextblock) return true;
      matchesOfTextBlock(node, position + 1, pattern, options, matches);
      return false;
    });
  matchesByBlock.set(block, { key, matches });
  return matches;
}

/** True when `match` stands for a match inside a far run of `doc`. */
export function inFarRun(doc: Node, match: Match): boolean {
  return match.to === match.from + 1 && isFarRun(doc.nodeAt(match.from));
}

/** Every match of the query, block by block; a match never spans two blocks. */
export function findMatches(doc: Node, options: SearchOptions): Match[] {
  if (options.query === "") return [];
  const matches: Match[] = [];
  doc.forEach((block, offset) => {
    for (const { from, to } of blockMatches(block, options))
      matches.push({ from: offset + from, to: offset + to });
  });
  return matches;
}

/** The match to go to from a selection, and what to tell the user about it. */
export function stepToMatch(
  matches: readonly Match[],
  selection: { from: number; to: number },
  forwards: boolean,
  wrap: boolean,
): Step {
  if (matches.length === 0) return { match: null, feedback: NO_RESULTS };
  let index = forwards
    ? matches.findIndex((match) => match.from >= selection.to)
    : matches.findLastIndex((match) => match.to <= selection.from);
  let prefix = "";
  if (index < 0) {
    if (!wrap) {
      return {
        match: null,
        feedback: forwards ? END_REACHED : BEGINNING_REACHED,
      };
    }
    index = forwards ? 0 : matches.length - 1;
    prefix = WRAPPED_PREFIX;
  }
  return {
    match: matches[index] ?? null,
    feedback: `${prefix}Match ${index + 1} of ${matches.length}`,
  };
}
