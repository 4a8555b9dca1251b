// The Markdown reader's time grows faster than its text (its event lists are spliced
// over the whole document), so a long text is read in pieces cut where no top-level
// block can go on: after a blank line, before a line that starts at the margin and is
// no list item. Only a fence or an HTML block left open runs past such a line; a piece
// that ends in one is read again together with the next. References need their
// definitions, which may stand in another piece: every piece is then read after the
// labels of all of them.

import type { Nodes, Root, RootContent } from "mdast";
import { normalizeIdentifier } from "micromark-util-normalize-identifier";
import { unclosedFence, unclosedHtml } from "./openBlocks";

/** Text read in one piece; longer text is cut near multiples of this. */
export const SEGMENT_LENGTH = 16 * 1024;

// A blank line, then a line at the margin that cannot continue a list.
const CUT = /\n[ \t]*\n(?![ \t\r\n]|[*+-](?:[ \t\r\n]|$)|\d{1,9}[.)](?:[ \t\r\n]|$))/g;

/** The offsets at which a top-level block may start, in order. */
export function segmentCuts(text: string): number[] {
  const cuts: number[] = [];
  for (const match of text.matchAll(CUT)) cuts.push(match.index + match[0].length);
  return cuts;
}

/** Pieces of about `length` characters, each ending at a cut or at the end. */
export function segmentsOf(text: string, length = SEGMENT_LENGTH): [number, number][] {
  if (text.length <= length) return [[0, text.length]];
  const cuts = segmentCuts(text);
  const segments: [number, number][] = [];
  let start = 0;
  let next = 0;
  while (start < text.length) {
    while (next < cuts.length && cuts[next]! < start + length) next++;
    const end = next < cuts.length ? cuts[next]! : text.length;
    segments.push([start, end]);
    start = end;
  }
  return segments;
}

type Parse = (text: string) => Root;

export interface Labels {
  links: Set<string>;
  notes: Set<string>;
  /**
   * The text of the link definitions made outside the text, to resolve its references:
   * by label as the reader matches it, each definition followed by a blank line.
   */
  definitions?: Map<string, string>;
}

// A file's labels by the form the reader matches them in, made once: every run asks.
const identified = new WeakMap<Set<string>, Map<string, string[]>>();

function byIdentifier(labels: Set<string>): Map<string, string[]> {
  let found = identified.get(labels);
  if (found === undefined) {
    found = new Map();
    for (const label of labels) {
      const id = normalizeIdentifier(label);
      found.set(id, [...(found.get(id) ?? []), label]);
    }
    identified.set(labels, found);
  }
  return found;
}

// What a pair of brackets holds with none inside: a reference's label always is such.
const BRACKETED = /\[((?:[^[\]\\]|\\[\s\S])*)\]/g;

/**
 * The labels of `known` that `text` may refer to: those standing in brackets in it.
 * A file with thousands of definitions would otherwise have every piece read after all
 * of them, and its time grow with their number.
 */
export function labelsIn(text: string, known: Labels): Labels {
  const links = new Set<string>();
  const notes = new Set<string>();
  const definitions = new Map<string, string>();
  if (known.links.size + known.notes.size + (known.definitions?.size ?? 0) > 0) {
    const linkIds = byIdentifier(known.links);
    const noteIds = byIdentifier(known.notes);
    for (const [, inside] of text.matchAll(BRACKETED)) {
      const id = normalizeIdentifier(inside!);
      for (const label of linkIds.get(id) ?? []) links.add(label);
      const definition = known.definitions?.get(id);
      if (definition !== undefined) definitions.set(id, definition);
      if (inside!.startsWith("^"))
        for (const label of noteIds.get(normalizeIdentifier(inside!.slice(1))) ?? []) notes.add(label);
    }
  }
  return known.definitions === undefined ? { links, notes } : { links, notes, definitions };
}

function visit(node: Nodes, each: (node: Nodes) => void): void {
  each(node);
  if ("children" in node) for (const child of node.children) visit(child, each);
}

function collectLabels(tree: Root, labels: Labels): void {
  visit(tree, (node) => {
    if (node.type === "definition" && node.label) labels.links.add(node.label);
    if (node.type === "footnoteDefinition" && node.label) labels.notes.add(node.label);
  });
}

interface Around {
  /** Definitions of every label, each followed by a blank line. */
  text: string;
  count: number;
}

function definitionsOf(labels: Labels): Around {
  const lines = [
    ...[...labels.links].map((label) => `[${label}]: #`),
    ...[...labels.notes].map((label) => `[^${label}]: #`),
  ];
  return { text: lines.map((line) => `${line}\n\n`).join(""), count: lines.length };
}

function countLines(text: string, from: number, to: number): number {
  let count = 0;
  for (let at = text.indexOf("\n", from); at >= 0 && at < to; at = text.indexOf("\n", at + 1)) count++;
  return count;
}

function shift(children: RootContent[], offset: number, lines: number): void {
  if (offset === 0 && lines === 0) return;
  for (const child of children)
    visit(child, (node) => {
      const { position } = node;
      if (!position) return;
      for (const point of [position.start, position.end]) {
        if (point.offset !== undefined) point.offset += offset;
        point.line += lines;
      }
    });
}

// The last block of a piece goes on into the next one.
function runsOn(tree: Root, text: string): boolean {
  const last = tree.children.at(-1);
  const start = last?.position?.start.offset;
  const end = last?.position?.end.offset;
  if (last === undefined || start === undefined || end === undefined) return false;
  const source = text.slice(start, end);
  return last.type === "code" ? unclosedFence(source) : last.type === "html" && unclosedHtml(source);
}

interface Group {
  start: number;
  end: number;
  tree: Root;
}

// Each piece read alone, a piece that leaves a block open taking in the next.
function readPieces(parse: Parse, text: string, segments: [number, number][]): Group[] {
  const groups: Group[] = [];
  for (let i = 0; i < segments.length; ) {
    const start = segments[i]![0];
    let end = segments[i]![1];
    let tree = parse(text.slice(start, end));
    for (i++; i < segments.length && runsOn(tree, text.slice(start, end)); i++) {
      end = segments[i]![1];
      tree = parse(text.slice(start, end));
    }
    groups.push({ start, end, tree });
  }
  return groups;
}

const isDefinition = (node: RootContent) =>
  node.type === "definition" || node.type === "footnoteDefinition";

/**
 * The piece read again with the definitions of every label. They go before it, unless
 * it starts indented (only the first piece can), where a footnote's definition would
 * take it in; then after it, where an open last block would take them in.
 */
function readWith(parse: Parse, piece: string, definitions: Around, last: boolean): RootContent[] | null {
  if (!/^[ \t]/.test(piece)) {
    const tree = parse(definitions.text + piece);
    if (!tree.children.slice(0, definitions.count).every(isDefinition)) return null;
    const own = tree.children.slice(definitions.count);
    shift(own, -definitions.text.length, -countLines(definitions.text, 0, definitions.text.length));
    return own;
  }
  const tree = parse(`${piece}\n\n${definitions.text}`);
  const own = tree.children.slice(0, tree.children.length - definitions.count);
  if (!tree.children.slice(own.length).every(isDefinition) || (last && runsOn({ ...tree, children: own }, piece)))
    return null;
  return own;
}

/**
 * Reads `text` as `parse` does in one piece, cut into pieces of about `length`
 * characters where that gives the same tree. `known`: labels defined outside the text,
 * when it is part of a longer one.
 */
export function parseInSegments(
  parse: Parse,
  text: string,
  length = SEGMENT_LENGTH,
  known?: Labels,
): Root {
  const segments = segmentsOf(text, length);
  const wanted = known === undefined ? undefined : labelsIn(text, known);
  const outside = wanted !== undefined && wanted.links.size + wanted.notes.size > 0;
  if (segments.length === 1 && !outside) return parse(text);
  if (segments.length === 1) {
    // One piece: only the definitions made elsewhere are read with it.
    const own = readWith(parse, text, definitionsOf(wanted!), true);
    return own === null ? parse(text) : rootOf(parse, text, own);
  }
  const groups = readPieces(parse, text, segments);
  const labels: Labels = { links: new Set(wanted?.links), notes: new Set(wanted?.notes) };
  for (const group of groups) collectLabels(group.tree, labels);
  const children: RootContent[] = [];
  let lines = 0;
  let counted = 0;
  for (const [index, { start, end, tree }] of groups.entries()) {
    const piece = text.slice(start, end);
    let own = tree.children;
    const definitions = definitionsOf(labelsIn(piece, labels));
    if (definitions.count > 0) {
      const again = readWith(parse, piece, definitions, index === groups.length - 1);
      if (again === null) return parse(text);
      own = again;
    }
    lines += countLines(text, counted, start);
    counted = start;
    shift(own, start, lines);
    children.push(...own);
  }
  return rootOf(parse, text, children);
}

// The tree of the whole text, made of its pieces' blocks.
function rootOf(parse: Parse, text: string, children: RootContent[]): Root {
  const whole = parse("");
  const lastLine = text.lastIndexOf("\n");
  return {
    ...whole,
    children,
    position: {
      start: { line: 1, column: 1, offset: 0 },
      end: { line: countLines(text, 0, text.length) + 1, column: text.length - lastLine, offset: text.length },
    },
  };
}
