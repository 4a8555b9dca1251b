// Lines, counts and headings of a document, kept per top-level block. Nodes are
// immutable and a transaction shares every block it did not touch with the document
// before it, so a block's facts are computed once per block value: after a keystroke
// only the edited block is read again, and the rest costs a pass over the block list.

import type { Node } from "@milkdown/kit/prose/model";
import { codePointLength } from "../../appearance/text";
import { blockText, isHardBreak } from "./blockText";
import { isTypingArea } from "./typingArea";
import { farRunReads, isFarRun, sourceHeadings, summariseFarRuns, summaryOf } from "../source/farRuns";

// A word starts at a letter or digit and goes on through letters, digits, marks,
// apostrophes and hyphens. Counted a character at a time, without a match per word:
// a large file's estimates count millions of words at once.
const WORD_START = /[\p{L}\p{N}]/u;
const WORD_PART = /[\p{M}'\u2019-]/u;
// Below 0x80, by character code: 1 starts a word, 2 only goes on in one.
const ASCII_WORD = new Uint8Array(0x80).map((_, code) =>
  /[A-Za-z0-9]/.test(String.fromCharCode(code)) ? 1 : code === 0x27 || code === 0x2d ? 2 : 0,
);

export function wordCount(text: string): number {
  let count = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    let start: boolean;
    let part: boolean;
    if (code < 0x80) {
      const kind = ASCII_WORD[code]!;
      start = kind === 1;
      part = kind !== 0;
    } else {
      const pair = code >= 0xd800 && code <= 0xdbff && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00;
      const character = pair ? text.slice(i, i + 2) : text[i]!;
      if (pair) i++;
      start = WORD_START.test(character);
      part = start || WORD_PART.test(character);
    }
    if (inWord) inWord = part;
    else if (start) {
      count++;
      inWord = true;
    }
  }
  return count;
}

export interface HeadingRun {
  text: string;
  bold: boolean;
  italic: boolean;
  strike: boolean;
  code: boolean;
}

interface BlockHeading {
  runs: HeadingRun[];
  text: string;
  level: number;
  /** From the top-level block's start. */
  offset: number;
}

interface BlockFacts {
  /** Where each line starts, from the top-level block's start. */
  lines: number[];
  /** Code points of the text blocks' text, a hard break counting as one. */
  characters: number;
  textBlocks: number;
  words: number;
  headings: BlockHeading[];
}

function runsOf(heading: Node): HeadingRun[] {
  const runs: HeadingRun[] = [];
  heading.descendants((node) => {
    if (!node.isText) return true;
    const has = (name: string) => node.marks.some((mark) => mark.type.name === name);
    runs.push({
      text: node.text ?? "",
      bold: has("strong"),
      italic: has("emphasis"),
      strike: has("strike_through"),
      code: has("inlineCode"),
    });
    return false;
  });
  return runs;
}

// The text that counts: text and hard breaks; other inline leaves are not characters.
function countedText(block: Node): string {
  let text = "";
  block.forEach((child) => {
    if (child.isText) text += child.text ?? "";
    else if (isHardBreak(child)) text += "\n";
  });
  return text;
}

function addTextBlock(facts: BlockFacts, block: Node, offset: number): void {
  facts.lines.push(offset + 1);
  const text = blockText(block);
  for (let index = text.indexOf("\n"); index >= 0; index = text.indexOf("\n", index + 1))
    facts.lines.push(offset + index + 2);
  const counted = countedText(block);
  facts.characters += codePointLength(counted);
  facts.words += wordCount(counted);
  facts.textBlocks++;
  if (block.type.name === "heading") {
    facts.headings.push({
      runs: runsOf(block),
      text: block.textContent.trim() || "Untitled heading",
      level: Number(block.attrs.level),
      offset,
    });
  }
}

const factsByBlock = new WeakMap<Node, BlockFacts>();

const NO_LINE = /^\s*(?:`{3,}|~{3,}|(?:[=*_-]\s*)+$|\|?(?:\s*:?-+:?\s*\|)+\s*(?::?-+:?\s*)?$)/;
// What a line needs for NO_LINE to match it, tested first: the script engine of the
// web view took 70 ms over the lines of 5 MiB with NO_LINE alone.
const MAY_BE_NO_LINE = /^\s*(?:[`~]|[=*_|:-][\s=*_|:-]*$)/;

// A far run's facts: its blocks' once read, every line and heading at the run's own
// position; until then an estimate from its source, made once per run.
const estimates = new WeakMap<Node, BlockFacts>();

function estimatedFacts(run: Node): BlockFacts {
  const kept = estimates.get(run);
  if (kept !== undefined) return kept;
  const facts: BlockFacts = { lines: [], characters: 0, textBlocks: 0, words: 0, headings: [] };
  const source = run.attrs["source"] as string;
  // Lines with text, less fences, table rules, underlines and rules.
  for (const line of source.split("\n"))
    if (line.trim() !== "" && !(MAY_BE_NO_LINE.test(line) && NO_LINE.test(line))) facts.lines.push(0);
  facts.characters = codePointLength(source);
  facts.words = wordCount(source);
  facts.textBlocks = facts.lines.length;
  // The outline lists the run's headings before it is read, as their lines write them.
  for (const { level, text } of sourceHeadings(source)) {
    const runs = text === "" ? [] : [{ text, bold: false, italic: false, strike: false, code: false }];
    facts.headings.push({ runs, text: text || "Untitled heading", level, offset: 0 });
  }
  estimates.set(run, facts);
  return facts;
}

function runFacts(blocks: readonly Node[]): BlockFacts {
  const facts: BlockFacts = { lines: [], characters: 0, textBlocks: 0, words: 0, headings: [] };
  for (const block of blocks) {
    const own = factsOf(block);
    for (let i = 0; i < own.lines.length; i++) facts.lines.push(0);
    facts.characters += own.characters;
    facts.textBlocks += own.textBlocks;
    facts.words += own.words;
    for (const heading of own.headings) facts.headings.push({ ...heading, offset: 0 });
  }
  return facts;
}

summariseFarRuns("facts", runFacts);

function factsOf(block: Node): BlockFacts {
  let facts = factsByBlock.get(block);
  if (facts !== undefined) return facts;
  if (isFarRun(block)) return summaryOf<BlockFacts>(block, "facts", false) ?? estimatedFacts(block);
  facts = { lines: [], characters: 0, textBlocks: 0, words: 0, headings: [] };
  const found = facts;
  if (block.isTextblock) addTextBlock(found, block, 0);
  else
    block.descendants((node, position) => {
      if (!node.isTextblock) return true;
      addTextBlock(found, node, position + 1);
      return false;
    });
  factsByBlock.set(block, facts);
  return facts;
}

export interface OutlineHeading {
  runs: HeadingRun[];
  /** Trimmed; "Untitled heading" when empty. */
  text: string;
  level: number;
  /** How many earlier headings of a lower level enclose this one. */
  depth: number;
  position: number;
}

/** One document value's lines, counts and headings. */
export class BlockIndex {
  private readonly facts: BlockFacts[] = [];
  private readonly positions: number[] = [];
  /** Lines before each block. */
  private readonly linesBefore: number[] = [];
  readonly lineCount: number;
  readonly characters: number;
  readonly words: number;
  private headingList: OutlineHeading[] | null = null;

  constructor(doc: Node) {
    let lines = 0;
    let characters = 0;
    let textBlocks = 0;
    let words = 0;
    doc.forEach((block, offset) => {
      if (isTypingArea(doc, block)) return;
      const facts = factsOf(block);
      this.facts.push(facts);
      this.positions.push(offset);
      this.linesBefore.push(lines);
      lines += facts.lines.length;
      characters += facts.characters;
      textBlocks += facts.textBlocks;
      words += facts.words;
    });
    this.lineCount = lines;
    // The document's text puts one line feed between text blocks.
    this.characters = characters + Math.max(0, textBlocks - 1);
    this.words = words;
  }

  /** Where line `index` (0-based) starts, or undefined past the last line. */
  lineStart(index: number): number | undefined {
    if (index < 0 || index >= this.lineCount) return undefined;
    let low = 0;
    let high = this.facts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if ((this.linesBefore[middle] ?? 0) <= index) low = middle;
      else high = middle - 1;
    }
    // The last block that starts at or before the line holds it: a block without
    // lines shares its count with the block after it.
    const within = this.facts[low]?.lines[index - (this.linesBefore[low] ?? 0)];
    return within === undefined ? undefined : (this.positions[low] ?? 0) + within;
  }

  /** How many line starts lie at or before `position`. */
  linesAtOrBefore(position: number): number {
    let low = 0;
    let high = this.positions.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if ((this.positions[middle] ?? 0) <= position) low = middle + 1;
      else high = middle;
    }
    const block = low - 1;
    if (block < 0) return 0;
    const relative = position - (this.positions[block] ?? 0);
    const lines = this.facts[block]?.lines ?? [];
    let inside = 0;
    let top = lines.length;
    while (inside < top) {
      const middle = (inside + top) >> 1;
      if ((lines[middle] ?? 0) <= relative) inside = middle + 1;
      else top = middle;
    }
    return (this.linesBefore[block] ?? 0) + inside;
  }

  /** Every heading in order, nested ones (quotes, lists, cells) too. */
  headings(): OutlineHeading[] {
    if (this.headingList !== null) return this.headingList;
    const headings: OutlineHeading[] = [];
    const levels: number[] = [];
    this.facts.forEach((facts, block) => {
      for (const heading of facts.headings) {
        while (levels.length > 0 && (levels.at(-1) ?? 0) >= heading.level) levels.pop();
        headings.push({
          runs: heading.runs,
          text: heading.text,
          level: heading.level,
          depth: levels.length,
          position: (this.positions[block] ?? 0) + heading.offset,
        });
        levels.push(heading.level);
      }
    });
    this.headingList = headings;
    return headings;
  }
}

const indexByDoc = new WeakMap<Node, { index: BlockIndex; reads: number }>();

/** The index of a document value, built once per value (again once more far runs are read). */
export function blockIndex(doc: Node): BlockIndex {
  const kept = indexByDoc.get(doc);
  if (kept !== undefined && kept.reads === farRunReads()) return kept.index;
  const index = new BlockIndex(doc);
  indexByDoc.set(doc, { index, reads: farRunReads() });
  return index;
}
