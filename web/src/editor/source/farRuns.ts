// A large file opens with only its first screen parsed: the rest stands in the editor's
// document as runs of top-level blocks, each one atom holding the run's source text
// (a "far run"). A run turns into its real blocks when it comes near the view or when
// a command needs them; until then its source is what it writes, byte for byte.
//
// The runs are cut where no top-level block can go on (after a blank line, before a
// line at the margin that is no list item), outside fenced code and the HTML blocks
// that blank lines do not end; a run whose parse still leaves its last block open takes
// in the next one. References need the definitions of the whole file: every piece is
// read after the labels found by a scan of the whole text.

import type { Node } from "@milkdown/kit/prose/model";
import { $node } from "@milkdown/kit/utils";
import { normalizeIdentifier } from "micromark-util-normalize-identifier";
import type { Labels } from "./segmentedParse";

/**
 * Text parsed at once when a large file opens: the first screen and half as much again,
 * at about half an em a character on lines one and a half ems apart. Parsing and drawing
 * more before the first frame only delays it: the view reads what lies below next.
 */
export function headLength(): number {
  const width = typeof window === "undefined" ? 1280 : window.innerWidth;
  const height = typeof window === "undefined" ? 900 : window.innerHeight;
  const screen = (width / 8) * (height / 24);
  return Math.round(Math.min(12 * 1024, Math.max(4 * 1024, 1.5 * screen)));
}
/** A far run holds about this much text: parsing one costs about a frame. */
export const RUN_LENGTH = 4 * 1024;

export const FAR_RUN = "far_run";

export function isFarRun(node: Node | null | undefined): boolean {
  return node?.type.name === FAR_RUN;
}

// How each far run is read, and what whole-document features keep of each run once it
// was read: its facts (lines, counts, headings) and its text blocks' text. The blocks
// themselves are not kept: a run holds its source, and is read again when needed.
const readers = new WeakMap<Node, () => readonly Node[]>();
const summaries = new WeakMap<Node, Map<string, unknown>>();
const summarisers = new Map<string, (blocks: readonly Node[]) => unknown>();
let reads = 0;
const readWatchers = new Set<() => void>();

export function registerFarRun(run: Node, reader: () => readonly Node[]): void {
  readers.set(run, reader);
}

/** A kind of summary kept of every far run read; given the run's blocks. */
export function summariseFarRuns(kind: string, summarise: (blocks: readonly Node[]) => unknown): void {
  summarisers.set(kind, summarise);
}

/** The far run's blocks, read now. */
export function blocksOfRun(run: Node): readonly Node[] {
  return readers.get(run)?.() ?? [];
}

/** True once the far run was read and summarised. */
export function isRead(run: Node): boolean {
  return summaries.has(run);
}

/** Reads the far run once and keeps its summaries. */
export function readRun(run: Node): void {
  if (summaries.has(run)) return;
  const blocks = blocksOfRun(run);
  const kept = new Map<string, unknown>();
  for (const [kind, summarise] of summarisers) kept.set(kind, summarise(blocks));
  summaries.set(run, kept);
  reads++;
  for (const watcher of readWatchers) watcher();
}

/** The summary of `kind` of a far run, reading it now when asked to and not yet read. */
export function summaryOf<T>(run: Node, kind: string, readNow: boolean): T | undefined {
  if (readNow) readRun(run);
  const kept = summaries.get(run);
  const summarise = summarisers.get(kind);
  // A kind made known after the run was read.
  if (kept !== undefined && !kept.has(kind) && summarise !== undefined) kept.set(kind, summarise(blocksOfRun(run)));
  return kept?.get(kind) as T | undefined;
}

/** True when `doc` holds a far run. */
export function hasFarRuns(doc: Node): boolean {
  let runs = false;
  doc.forEach((block) => void (runs ||= isFarRun(block)));
  return runs;
}

/** `doc` with its far runs' blocks in their place (read now where not yet). */
export function withRunsRead(doc: Node): Node {
  if (!hasFarRuns(doc)) return doc;
  const blocks: Node[] = [];
  doc.forEach((block) => {
    if (isFarRun(block)) blocks.push(...blocksOfRun(block));
    else blocks.push(block);
  });
  return doc.type.create(doc.attrs, blocks);
}

/** Calls `watcher` after each far run read; returns what stops it. */
export function watchFarRunReads(watcher: () => void): () => void {
  readWatchers.add(watcher);
  return () => void readWatchers.delete(watcher);
}

/** Grows each time a far run is read: facts about runs read earlier may be estimates. */
export function farRunReads(): number {
  return reads;
}

/** The labels defined anywhere in a text: links and footnotes, and the link definitions. */
export type { Labels } from "./segmentedParse";

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const HTML_OPEN: [RegExp, RegExp][] = [
  [/^ {0,3}<(script|pre|style|textarea)(?=[\s>]|$)/i, /<\/(script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];
const DEFINITION = /^ {0,3}\[(\^?)((?:[^\]\\\n]|\\.){1,999})\]:/;
const LIST_START = /^(?:[*+-]|\d{1,9}[.)])(?:[ \t]|$)/;
const BULLET_ITEM = /^([*+-])[ \t]+\S/;
const ORDERED_ITEM = /^\d{1,9}([.)])[ \t]+\S/;
const THEMATIC_BREAK = /^(?:(?:\*[ \t]*){3,}|(?:-[ \t]*){3,}|(?:_[ \t]*){3,})$/;
// Every marker above starts a line, after at most three spaces, with one of these: a line
// that starts otherwise (most of them) needs none of the tests.
const MARK_STARTS = "-*+_0123456789<`~[";

/** The character the line from `at` starts with after at most three spaces. */
function leadCharacter(text: string, at = 0): string | undefined {
  let first = at;
  while (first < at + 3 && text.charCodeAt(first) === 32) first++;
  return text[first];
}

/**
 * A bullet list longer than this is also cut between two of its items at the margin: a
 * file that is one long list would otherwise be read and drawn whole. Its runs then stand
 * as lists of their own, each written as it was read. (A numbered list is not: a part
 * would count from its own first number, and many lists number every item "1.".)
 */
export const LIST_CUT_FROM = 16 * 1024;

/** The marker of the list item with text that a line at the margin starts, or null. */
function itemMarker(line: string): string | null {
  if (THEMATIC_BREAK.test(line)) return null;
  const bullet = BULLET_ITEM.exec(line);
  if (bullet) return bullet[1]!;
  const ordered = ORDERED_ITEM.exec(line);
  return ordered ? `1${ordered[1]!}` : null;
}

/**
 * A paragraph longer than this is also cut between two of its lines: a file that is one
 * long paragraph (a log, a text without blank lines) would otherwise be read and drawn
 * whole. Its runs then stand as paragraphs of their own, each written as it was read. A
 * cut needs every line before it to be free of inline markup that could reach over a
 * line break, and the line after it to start with a letter; a paragraph that turns out
 * to be a setext heading keeps none.
 */
export const PARAGRAPH_CUT_FROM = 16 * 1024;

// What may open or close inline markup over a line break (emphasis, code, strikethrough,
// links, HTML, escapes) or start a table.
const SPANNING = new Uint8Array(128);
for (const character of "*_`~[]<\\|") SPANNING[character.charCodeAt(0)] = 1;

function isWordCode(code: number): boolean {
  return (code >= 48 && code <= 57) || ((code | 32) >= 97 && (code | 32) <= 122);
}

/**
 * True when the line [from, end) ends its text plainly: nothing in it reaches the next
 * line. With `lines`, the same of every line in [from, end).
 */
function endsPlainly(text: string, from: number, end: number, lines = false): boolean {
  let stop = end;
  if (text.charCodeAt(stop - 1) === 13) stop--;
  // Spaces before the break make it a hard one.
  if (stop > from && isSpace(text.charCodeAt(stop - 1))) return false;
  for (let at = from; at < stop; at++) {
    const code = text.charCodeAt(at);
    if (lines && code === 10 && at > from && isSpace(text.charCodeAt(text.charCodeAt(at - 1) === 13 ? at - 2 : at - 1)))
      return false;
    if (code >= 128 || SPANNING[code] === 0) continue;
    // An underscore inside a word opens and closes nothing.
    if (code === 95 && isWordCode(text.charCodeAt(at - 1)) && isWordCode(text.charCodeAt(at + 1))) continue;
    return false;
  }
  return true;
}

// What a line that ends a paragraph starts with, after at most three spaces.
const PARAGRAPH_ENDS = "=-#>*+1`~_:|";
const DELIMITER_ROW = /^ {0,3}\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/;
const INTERRUPTS = /^ {0,3}(?:#{1,6}(?:[ \t]|$)|>|[*+-][ \t]+\S|1[.)][ \t]+\S)/;

/** True when `line` ends the paragraph before it, as the start of another block. */
function interruptsParagraph(line: string): boolean {
  return INTERRUPTS.test(line) || fenceOpenedBy(line) !== null || THEMATIC_BREAK.test(line.replace(/^ {0,3}/, ""));
}

/** True when a line at `at` starts with a letter: it goes on a paragraph and may start one alike. */
function startsWithLetter(text: string, at: number): boolean {
  const code = text.charCodeAt(at);
  return ((code | 32) >= 97 && (code | 32) <= 122) || (code >= 128 && !isSpace(code));
}

interface Fence {
  char: string;
  length: number;
}

/** The code fence that `line` opens, or null. */
function fenceOpenedBy(line: string): Fence | null {
  const open = FENCE_OPEN.exec(line);
  if (open === null || (open[1]![0] === "`" && open[2]!.includes("`"))) return null;
  return { char: open[1]![0]!, length: open[1]!.length };
}

function closesFence(line: string, fence: Fence): boolean {
  const close = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
  return close !== null && close[1]![0] === fence.char && close[1]!.length >= fence.length;
}

/**
 * For a line that opens an HTML block of a kind that blank lines do not end: the end
 * marker still awaited, or null when the line holds it too. Undefined for other lines.
 */
function htmlOpenedBy(line: string): RegExp | null | undefined {
  const kind = HTML_OPEN.find(([start]) => start.test(line));
  if (kind === undefined) return undefined;
  return kind[1].test(line.replace(kind[0], "")) ? null : kind[1];
}

export interface Scan {
  /** Offsets at which a top-level block starts and none before it goes on, in order. */
  cuts: number[];
  labels: Labels;
}

/** One pass over the lines: the places a run may start, and the defined labels. */
export function scanBlocks(text: string): Scan {
  const cuts: number[] = [];
  const labels: Labels = { links: new Set(), notes: new Set() };
  const definitions = new Map<string, string>();
  let fence: Fence | null = null;
  let html: RegExp | null = null;
  let blank = false;
  // The list open at the margin, and whether a line since the last blank one may have
  // begun an HTML block, which would take in the items after it.
  let list = null as { marker: string; start: number } | null;
  let raw = false;
  // The paragraph at the margin whose lines are read, with the cuts found in it so far:
  // they are kept once it ends otherwise than as a setext heading.
  let paragraph = null as { start: number; plain: boolean | null; cuts: number[] } | null;
  const endParagraph = (keep: boolean) => {
    // One at a time: a paragraph of many megabytes has more cuts than a call takes arguments.
    if (paragraph !== null && keep) for (const cut of paragraph.cuts) cuts.push(cut);
    paragraph = null;
  };
  for (let at = 0; at < text.length; ) {
    let end = text.indexOf("\n", at);
    if (end < 0) end = text.length;
    if (fence) {
      if (closesFence(text.slice(at, end), fence)) fence = null;
    } else if (html) {
      if (html.test(text.slice(at, end))) html = null;
    } else {
      let first = at;
      while (first < end && isSpace(text.charCodeAt(first))) first++;
      const isBlank = first === end;
      const margin = !isBlank && text[at] !== " " && text[at] !== "\t";
      const lead = leadCharacter(text, at);
      const marked = lead !== undefined && lead !== "\n" && MARK_STARTS.includes(lead);
      const ends = paragraph !== null && lead !== undefined && PARAGRAPH_ENDS.includes(lead);
      const line = marked || ends ? text.slice(at, end) : "";
      if (paragraph !== null) {
        if (ends && SETEXT.test(line)) endParagraph(false);
        else if (isBlank || (ends && interruptsParagraph(line))) endParagraph(true);
        else if (at - paragraph.start >= PARAGRAPH_CUT_FROM) {
          // Its lines are looked into only once it is long.
          paragraph.plain ??= endsPlainly(text, paragraph.start, at - 1, true);
          if (paragraph.plain && startsWithLetter(text, at)) paragraph.cuts.push(at);
          // The lines under a table's delimiter row are its rows.
          paragraph.plain &&= endsPlainly(text, at, end) && !(ends && DELIMITER_ROW.test(line));
        }
      }
      const marker = margin && marked ? itemMarker(line) : null;
      const listStart = marked && LIST_START.test(line);
      if (paragraph === null && (blank || at === 0) && startsWithLetter(text, at))
        paragraph = { start: at, plain: null, cuts: [] };
      if (blank && margin && !listStart && at > 0) cuts.push(at);
      else if (marker !== null && marker === list?.marker && !raw && !marker.startsWith("1") && at - list.start >= LIST_CUT_FROM)
        cuts.push(at);
      if (isBlank) raw = false;
      else if (marked && /^ {0,3}</.test(line)) raw = true;
      if (marker !== null && marker !== list?.marker) {
        // An item with text after a blank line starts a list; a bullet one also after text.
        if (blank || at === 0 || !marker.startsWith("1")) list = { marker, start: at };
      } else if (blank && margin && !listStart) list = null;
      blank = isBlank;
      fence = marked ? fenceOpenedBy(line) : null;
      if (fence === null && marked) {
        html = htmlOpenedBy(line) ?? null;
        const definition = DEFINITION.exec(line);
        if (definition) {
          (definition[1] ? labels.notes : labels.links).add(definition[2]!);
          if (!definition[1]) {
            // A title may stand on the next line.
            const next = text.slice(end + 1, text.indexOf("\n", end + 1) >>> 0);
            const id = normalizeIdentifier(definition[2]!);
            definitions.set(id, `${definitions.get(id) ?? ""}${line}${/^[ \t]+["'(]/.test(next) ? `\n${next}` : ""}\n\n`);
          }
        }
      }
      if (fence || html) blank = false;
    }
    at = end + 1;
  }
  endParagraph(true);
  labels.definitions = definitions;
  return { cuts, labels };
}

/** A heading as its source line writes it: the outline's entry until its run is read. */
export interface SourceHeading {
  level: number;
  text: string;
}

const ATX = /^ {0,3}(#{1,6})(?:[ \t]+(.*))?$/;
const SETEXT = /^ {0,3}(=+|-+)[ \t]*$/;
// Quote and list markers before a heading line: the heading stands inside them.
const CONTAINERS = /^(?: {0,3}(?:>|[*+-]|\d{1,9}[.)])[ \t]+)+/;
const CONTAINER_STARTS = ">*+-0123456789";
// What a heading, fence, HTML block, table, definition, rule or underline starts with.
const BLOCK_STARTS = "#=-*_<`~[|";

/** A line at most three spaces in that starts with a character no block starts with. */
function plainStart(line: string): boolean {
  const lead = leadCharacter(line);
  return lead !== undefined && lead !== " " && lead !== "\t" && !BLOCK_STARTS.includes(lead);
}

function mayContain(line: string): boolean {
  const lead = leadCharacter(line);
  return lead !== undefined && CONTAINER_STARTS.includes(lead);
}

// A heading's text without its inline marks, links and escapes, as it is drawn mostly.
function plainInline(text: string): string {
  return text
    .replace(/!?\[([^\]]*)\](?:\([^)]*\)|\[[^\]]*\])/g, "$1")
    .replace(/(`+)(.+?)\1/g, "$2")
    .replace(/(\*\*|\*|~~)(?=\S)(.*?\S)\1/g, "$2")
    .replace(/(^|[\s(])(__|_)(?=\S)(.*?\S)\2(?=$|[\s).,;:!?])/g, "$1$3")
    .replace(/\\([!-/:-@[-`{-~])/g, "$1")
    .trim();
}

/**
 * The headings of a run's source, in order, found line by line: ATX headings (inside
 * quotes and list items too) and setext headings, none in code or raw HTML. Headings
 * that need a parse to be told apart (a setext heading in a container) are missed.
 */
export function sourceHeadings(source: string): SourceHeading[] {
  const headings: SourceHeading[] = [];
  let fence: Fence | null = null;
  let html: RegExp | null = null;
  // The lines of the paragraph that a setext underline would make a heading.
  let paragraph: string[] = [];
  for (const line of source.split("\n")) {
    if (fence) {
      if (closesFence(line, fence)) fence = null;
      continue;
    }
    if (html) {
      if (html.test(line)) html = null;
      continue;
    }
    if (line.trim() === "") {
      paragraph = [];
      continue;
    }
    const bare = mayContain(line) ? line.replace(CONTAINERS, "") : line;
    // Most lines are text, in a paragraph or after a container's marker: none of the
    // tests below can match them.
    if (plainStart(bare)) {
      if (bare === line) paragraph.push(line.trim());
      else paragraph = [];
      continue;
    }
    fence = fenceOpenedBy(bare);
    const awaited = fence === null ? htmlOpenedBy(bare) : undefined;
    if (fence !== null || awaited !== undefined) {
      html = awaited ?? null;
      paragraph = [];
      continue;
    }
    const atx = ATX.exec(bare);
    if (atx) {
      const text = (atx[2] ?? "").replace(/(^|[ \t]+)#+[ \t]*$/, "");
      headings.push({ level: atx[1]!.length, text: plainInline(text) });
      paragraph = [];
      continue;
    }
    const underline = SETEXT.exec(line);
    if (underline && paragraph.length > 0) {
      headings.push({ level: underline[1]![0] === "=" ? 1 : 2, text: plainInline(paragraph.join("\n")) });
      paragraph = [];
      continue;
    }
    // Only a paragraph at the margin can become a setext heading here.
    const plain = bare === line && !/^ {4}|^\t|^ {0,3}\|/.test(line) && !SETEXT.test(line) && !DEFINITION.test(line);
    if (plain && (paragraph.length > 0 || !/^ {0,3}[*_-]/.test(line))) paragraph.push(line.trim());
    else paragraph = [];
  }
  return headings;
}

/** [start, end) of the head and of each run: the head ends at the first cut past `head`. */
export function runsOf(
  text: string,
  cuts: readonly number[],
  head = headLength(),
  length = RUN_LENGTH,
): [number, number][] {
  const pieces: [number, number][] = [];
  let start = 0;
  let limit = head;
  for (const cut of cuts) {
    if (cut - start < limit) continue;
    pieces.push([start, cut]);
    start = cut;
    limit = length;
  }
  pieces.push([start, text.length]);
  return pieces;
}

/** The end of a run's own text: without the blank lines that follow it. */
export function trimmedEnd(text: string, start: number, end: number): number {
  let at = end;
  while (at > start && /\s/.test(text[at - 1]!)) at--;
  return at;
}

// Lines of the editor's text a run takes, drawn: about half an em a character at 80
// characters a line, a blank line a paragraph's gap. Walked in place: every run of a
// large file is measured before its first frame.
function estimatedHeight(source: string): number {
  let ems = 0;
  for (let start = 0; start <= source.length; ) {
    const newline = source.indexOf("\n", start);
    const end = newline < 0 ? source.length : newline;
    let at = start;
    while (at < end && isSpace(source.charCodeAt(at))) at++;
    ems += at === end ? 0.5 : 1.5 * Math.max(1, Math.ceil((end - start) / 80));
    start = end + 1;
  }
  return ems;
}

// What `String.prototype.trim` takes away.
function isSpace(code: number): boolean {
  return (
    code === 32 || (code >= 9 && code <= 13) || code === 0xa0 || code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) || code === 0x2028 || code === 0x2029 ||
    code === 0x202f || code === 0x205f || code === 0x3000 || code === 0xfeff
  );
}

export const farRunNode = $node(FAR_RUN, () => ({
  group: "block",
  atom: true,
  selectable: false,
  attrs: { source: { default: "", validate: "string" } },
  parseDOM: [
    {
      tag: "div[data-far-run]",
      preserveWhitespace: "full" as const,
      getAttrs: (dom) => ({ source: (dom as HTMLElement).textContent ?? "" }),
    },
  ],
  // Outside the editor (the clipboard's HTML) the run is its source text.
  toDOM: (node) => ["div", { "data-far-run": "", style: "white-space: pre-wrap" }, node.attrs["source"] as string],
  parseMarkdown: { match: () => false, runner: () => undefined },
  toMarkdown: {
    match: (node) => node.type.name === FAR_RUN,
    runner: (state, node) => {
      state.addNode("html", undefined, node.attrs["source"] as string);
    },
  },
}));

/** The far run's box in the editor: as tall as its blocks about are, and empty. */
export function farRunView(node: Node): { dom: HTMLElement; ignoreMutation: () => boolean; update: (next: Node) => boolean } {
  const dom = document.createElement("div");
  dom.className = "far-run";
  dom.contentEditable = "false";
  const source = node.attrs["source"] as string;
  dom.style.height = `${estimatedHeight(source).toFixed(1)}em`;
  // What the run starts with, for finding its place again once its blocks are drawn.
  dom.dataset["start"] = source.slice(0, source.indexOf("\n") >>> 0).slice(0, 40);
  return {
    dom,
    ignoreMutation: () => true,
    update: (next) => next === node,
  };
}
