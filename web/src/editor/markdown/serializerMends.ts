// Serialiser handlers that replace the package's where it writes something that reads
// back as different content.

import type {
  Blockquote,
  ListItem,
  Paragraph,
  RootContent,
  Text,
} from "mdast";
import { defaultHandlers, type Handlers } from "mdast-util-to-markdown";

const BR = /^<br\s*\/?\s*>$/i;

function isPlaceholder(node: RootContent | undefined): node is Paragraph {
  if (node?.type !== "paragraph" || node.children.length !== 1) return false;
  const [only] = node.children;
  return only?.type === "html" && BR.test(only.value.trim());
}

/**
 * A list item or quote must start with a paragraph in the editor, so one that starts
 * with a heading, a list or code gets an empty paragraph first. Written as the package's
 * empty-line placeholder it would open an HTML block that swallows what follows; left out,
 * the same document is read back.
 */
function withoutLeadingPlaceholder<T extends ListItem | Blockquote>(node: T): T {
  const [first, second] = node.children;
  // In place: the item's number is its index among its parent's children.
  if (isPlaceholder(first) && second?.type !== "paragraph") node.children.shift();
  return node;
}

export const serializerMends: Partial<Handlers> = {
  listItem: (node, parent, state, info) =>
    defaultHandlers.listItem(withoutLeadingPlaceholder(node), parent, state, info),
  blockquote: (node, parent, state, info) =>
    defaultHandlers.blockquote(withoutLeadingPlaceholder(node), parent, state, info),
  // A rule that opens a list item must not be spelt with the item's bullet: "* ***" is a
  // rule of its own, not an item.
  thematicBreak: (node, parent, state) => {
    const rule = state.options.rule ?? "*";
    const opensItem = parent?.type === "listItem" && parent.children[0] === node;
    const spelt =
      opensItem && state.bulletCurrent === rule ? (rule === "-" ? "*" : "-") : rule;
    return spelt.repeat(3);
  },
  // The package's handler writes text that ends in white space unescaped, which
  // turns "&lt;script&gt;" into a tag. Here only the trailing blanks stay as they are
  // (escaping would spell them as references).
  text: (node: Text, _parent, state, info) => {
    const { value } = node;
    const trailing = /[ \t\n]*$/.exec(value)![0];
    const head = value.slice(0, value.length - trailing.length);
    if (!head) {
      // Blanks that open a line would be taken as indentation.
      const opensLine = /[\r\n]$/.test(info.before) && /^[ \t]/.test(value);
      return opensLine
        ? `&#x${value.charCodeAt(0).toString(16).toUpperCase()};${value.slice(1)}`
        : value;
    }
    return (
      state.safe(head, {
        ...info,
        after: trailing ? trailing[0]! : info.after,
        encode: [],
      }) + trailing
    );
  },
};
