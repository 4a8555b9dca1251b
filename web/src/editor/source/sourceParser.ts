// The editor's Markdown parser, which also records the text that each top-level block
// was parsed from.

import type { Root } from "mdast";
import type { Node, Schema } from "@milkdown/kit/prose/model";
import {
  ParserState,
  type MarkdownNode,
  type RemarkParser,
} from "@milkdown/kit/transformer";
import { recordListBullets } from "../markdown/listBullets";
import { markLinksFoundInText } from "../markdown/literalLinks";
import { keepNestedDefinitions } from "../markdown/nestedDefinitions";
import { recordMarksAroundLinks } from "../markdown/nestedMarks";
import type { BlockMemory, SourceBlock, SourceText } from "./blockMemory";
import { frontMatterOf } from "./frontMatterText";
import { labelsIn, parseInSegments, type Labels } from "./segmentedParse";

interface Span {
  start: number;
  end: number;
  /** The one block the child gave, or null when it gave none or several. */
  node: Node | null;
  /** How many blocks it gave. */
  count: number;
}

/**
 * Where the blocks of the body start, asked in order. A setext heading's position
 * starts with the definitions its paragraph began with, which the reference resolution
 * later drops from the tree; the block starts after them, so that rewriting it keeps
 * them.
 */
function blockStarts(body: string, definitions: [number, number][]) {
  let next = 0;
  return (start: number, end: number): number => {
    while (next < definitions.length && definitions[next]![0] < start) next++;
    let at = start;
    for (; next < definitions.length && definitions[next]![1] < end; next++)
      at = definitions[next]![1] + /^\s*/.exec(body.slice(definitions[next]![1], end))![0].length;
    return at;
  };
}

function frontMatter(text: string): MarkdownNode | null {
  const match = frontMatterOf(text);
  if (!match) return null;
  return {
    type: match[1] === "+++" ? "toml" : "yaml",
    value: match[2] ?? "",
    position: {
      start: { line: 1, column: 1, offset: 0 },
      end: { line: 1, column: 1, offset: match[0].length },
    },
  } as MarkdownNode;
}

/** The top-level nodes read from a text, and what each was read from. */
export interface ReadBlocks {
  nodes: Node[];
  source: SourceText;
}

/**
 * Reads `text` as the library's parser does, one top-level node after another, with
 * each node's source; `known` are labels defined outside it, when it is part of a file.
 * `tree`: the text's syntax tree when it was read already (not at the start of a file),
 * which this takes over.
 */
export function readBlocks(
  schema: Schema,
  remark: RemarkParser,
  text: string,
  known?: Labels,
  atStart = true,
  tree?: Root,
): ReadBlocks {
  const front = atStart ? frontMatter(text) : null;
  const base = front?.position?.end.offset ?? 0;
  const body = text.slice(base);
  const wanted = known === undefined ? undefined : labelsIn(body, known);
  const parsed =
    tree !== undefined && front === null ? tree : parseInSegments((piece) => remark.parse(piece), body, undefined, wanted);
  const definitions = parsed.children.flatMap((child): [number, number][] => {
    const { start, end } = child.position ?? {};
    return child.type === "definition" && start?.offset !== undefined && end?.offset !== undefined
      ? [[start.offset, end.offset]]
      : [];
  });
  const blockStart = blockStarts(body, definitions);
  // Definitions elsewhere in the file resolve this text's references; they give no block.
  if (wanted?.definitions?.size)
    parsed.children.unshift(
      ...remark.parse([...wanted.definitions.values()].join("")).children.flatMap((child) => {
        if (child.type !== "definition") return [];
        delete child.position;
        return [child];
      }),
    );
  keepNestedDefinitions(parsed);
  markLinksFoundInText(parsed);
  recordListBullets(parsed, body);
  const transformed = remark.runSync(parsed, body) as MarkdownNode;
  recordMarksAroundLinks(transformed as unknown as Root);
  const state = new ParserState(schema);
  // What the document node's own runner does, one child at a time.
  state.openNode(schema.topNodeType);
  const content = state.top()!.content;
  const spans: Span[] = [];
  const children = transformed.children ?? [];
  for (const child of front ? [front, ...children] : children) {
    const count = content.length;
    state.next(child);
    const offset = child === front ? 0 : base;
    const start = child.position?.start.offset;
    const end = child.position?.end.offset;
    const made = content.length - count;
    if (start !== undefined && end !== undefined)
      spans.push({
        start: (child === front ? start : blockStart(start, end)) + offset,
        end: end + offset,
        count: made,
        node: made === 1 ? content[count]! : null,
      });
    else if (made > 0) spans.push({ start: -1, end: -1, count: made, node: null });
  }
  return { nodes: content.slice(), source: sourceText(text, spans) };
}

/** Parses like the library's parser and remembers each block's source in `memory`. */
export function sourceParser(
  schema: Schema,
  remark: RemarkParser,
  memory: BlockMemory,
  /** Reads a large text's first screen only, once; null when it does not apply. */
  progressive?: (text: string) => Node | null,
): (text: string) => Node {
  return (text) => {
    const opened = progressive?.(text);
    if (opened) return opened;
    const read = readBlocks(schema, remark, text);
    const doc = schema.topNodeType.createAndFill(null, read.nodes)!;
    // When the document node had to fill in content, the blocks cannot be matched up;
    // the document as a whole still writes the text it was read from.
    const matched =
      doc.childCount === read.nodes.length &&
      read.nodes.every((node, index) => doc.child(index) === node);
    memory.remember(doc, matched ? read.source : sourceText(text, []));
    return doc;
  };
}

function sourceText(text: string, spans: Span[]): SourceText {
  const blocks: SourceBlock[] = [];
  const gaps: string[] = [];
  const hidden: string[] = [];
  const source: SourceText = { text, blocks, gaps, hidden };
  let at = 0;
  // Text between recorded blocks that the serialiser writes anyway, because it gave
  // blocks of its own without a source, is not hidden text.
  let withoutWritten = "";
  let from = 0;
  for (const span of spans) {
    if (span.node === null) {
      if (span.count > 0 && span.start >= from) {
        withoutWritten += text.slice(from, span.start);
        from = span.end;
      }
      continue;
    }
    gaps.push(text.slice(at, span.start));
    hidden.push(withoutWritten + text.slice(Math.max(from, at), span.start));
    blocks.push({
      node: span.node,
      text: text.slice(span.start, span.end),
      index: blocks.length,
      source,
    });
    at = from = span.end;
    withoutWritten = "";
  }
  gaps.push(text.slice(at));
  hidden.push(withoutWritten + text.slice(Math.max(from, at)));
  return source;
}
