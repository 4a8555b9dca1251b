// The Markdown reader behind the editor's parser, without the editor: remark with GFM
// and the mend of escaped addresses. A far run read by a worker through it gives the
// same tree, and so the same blocks, as one read by the editor itself.

import type { Root } from "mdast";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import { unified } from "unified";
import { keepEscapedAddresses } from "../markdown/escapedAddresses";
import { parseInSegments, type Labels } from "./segmentedParse";

export type MarkdownReader = (text: string) => Root;

export function markdownReader(): MarkdownReader {
  const processor = unified().use(remarkParse).use(remarkGfm);
  return (text) => {
    const tree = processor.parse(text);
    keepEscapedAddresses(tree, text);
    return tree;
  };
}

/** The tree of a far run's text, with the labels the rest of the file defines. */
export function runTree(read: MarkdownReader, text: string, known: Labels): Root {
  return parseInSegments(read, text, undefined, known);
}

/** What the page asks a reader for: far runs' texts, and the file's labels when they are new. */
export interface RunRequest {
  id: number;
  texts: string[];
  links?: string[];
  notes?: string[];
}

/** The trees of a request's texts, in order, or why there are none. */
export type RunAnswer = { id: number; trees: Root[] } | { id: number; error: string };
