// The Markdown reader behind the editor's parser, without the editor: remark with GFM
// and the mend of escaped addresses. A far run read by a worker through it gives the
// same tree, and so the same blocks, as one read by the editor itself.

import type { Root } from "mdast";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import { unified, type Processor } from "unified";
import { keepEscapedAddresses } from "../markdown/escapedAddresses";
import { parseInSegments, type Labels } from "./segmentedParse";

export type MarkdownReader = (text: string) => Root;

export function markdownReader(): MarkdownReader {
  const processor = unified().use(remarkParse).use(remarkGfm);
  const withoutEmails = unified().use(remarkParse).use(remarkGfm).use(noEmailAutolinks);
  return (text) => {
    // An address literal needs its "@"; without one, trying one at every word (GFM's
    // most costly rule, about a fifth of the reading) finds nothing.
    const tree = (text.includes("@") ? processor : withoutEmails).parse(text);
    keepEscapedAddresses(tree, text);
    return tree;
  };
}

interface Construct {
  name?: string;
}
type ConstructMap = Record<string, Construct | Construct[] | undefined>;

// GFM's syntax without the construct of e-mail address literals, which is tried at every
// letter, digit and some punctuation of a text, and succeeds only through an "@".
function noEmailAutolinks(this: Processor): void {
  const data = this.data() as { micromarkExtensions?: { text?: ConstructMap }[] };
  data.micromarkExtensions = (data.micromarkExtensions ?? []).map((extension) => {
    if (extension.text === undefined) return extension;
    const text: ConstructMap = {};
    for (const [code, constructs] of Object.entries(extension.text)) {
      const kept = [constructs ?? []].flat().filter((construct) => construct.name !== "emailAutolink");
      if (kept.length > 0) text[code] = kept;
    }
    return { ...extension, text };
  });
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
