import type { Node } from "@milkdown/kit/prose/model";

const OBJECT_REPLACEMENT = "\uFFFC";

export function isHardBreak(node: Node): boolean {
  return node.type.name === "hardbreak" || node.type.name === "hard_break";
}

/**
 * The flattened text of one text block. Offset i of the result is document position
 * (block start + 1 + i): every inline node other than text and hard breaks stands in
 * as U+FFFC, once per unit of its size.
 */
export function blockText(block: Node): string {
  let text = "";
  block.forEach((child) => {
    if (child.isText) text += child.text ?? "";
    else if (isHardBreak(child)) text += "\n";
    else text += OBJECT_REPLACEMENT.repeat(child.nodeSize);
  });
  return text;
}

/** The document's text with "\n" between text blocks and for hard breaks. */
export function documentText(doc: Node): string {
  const blocks: string[] = [];
  doc.descendants((node) => {
    if (!node.isTextblock) return true;
    let text = "";
    node.forEach((child) => {
      if (child.isText) text += child.text ?? "";
      else if (isHardBreak(child)) text += "\n";
    });
    blocks.push(text);
    return false;
  });
  return blocks.join("\n");
}

/**
 * The start of `documentText(doc)`: whole text blocks, up to the first one after which
 * the text holds more than `words` runs of non-space characters (or the whole text).
 * Its first `words` words are those of the whole text.
 */
export function leadingText(doc: Node, words: number): string {
  let joined: string | null = null;
  let done = false;
  doc.descendants((node) => {
    if (done) return false;
    if (!node.isTextblock) return true;
    let text = "";
    node.forEach((child) => {
      if (child.isText) text += child.text ?? "";
      else if (isHardBreak(child)) text += "\n";
    });
    joined = joined === null ? text : `${joined}\n${text}`;
    // Each block with text adds a word, so this split runs at most `words` + 1 times.
    if (text.trim() !== "") done = joined.trim().split(/\s+/u).length > words;
    return false;
  });
  return joined ?? "";
}
