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
