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
  text: (node: Text, parent, state, info) => {
    const { value } = node;
    const lineStart = LINE_END.test(info.before);
    // A first character that reading would strip or take as indentation.
    const first = value.charAt(0);
    const stripped =
      first !== "\n" &&
      ((/^[ \t]$/.test(first) && lineStart) ||
        (OTHER_BLANK.test(first) && (lineStart || /\s$/.test(info.before))));
    let out = stripped ? reference(first) : "";
    const rest = stripped ? value.slice(1) : value;
    const trailing = /[ \t\n]*$/.exec(rest)![0];
    const head = rest.slice(0, rest.length - trailing.length);
    if (head) {
      out += state.safe(head, {
        ...info,
        before: out ? ";" : info.before,
        after: trailing ? trailing[0]! : info.after,
        encode: [],
      });
      // A no-break space that ends a line.
      const end = /[^\S \t\r\n]$/u.exec(out);
      if (end && /^[\r\n]?$/.test(trailing.charAt(0) || info.after.charAt(0))) {
        out = out.slice(0, -end[0].length);
        // A backslash before it would now escape the reference.
        if (/(?:^|[^\\])(?:\\\\)*\\$/.test(out)) out += "\\";
        out += reference(end[0]);
      }
    }
    const last = parent?.children.at(-1) === node;
    for (let i = 0; i < trailing.length; i++) {
      const character = trailing[i]!;
      const previous = (out || info.before).slice(-1);
      const next = trailing.charAt(i + 1) || (last ? "" : info.after.charAt(0));
      if (character === "\n") {
        // A line feed the text holds (read from "&#10;") that would make a blank line
        // and end the paragraph.
        out += LINE_END.test(previous) ? "&#10;" : "\n";
      } else if (/^[\r\n]$/.test(next) && /[ \t]$/.test(previous)) {
        // Two blanks and a line feed would read as a hard break.
        out += reference(character);
      } else {
        out += character;
      }
    }
    return out;
  },
};

const LINE_END = /[\r\n]$/;
// White space other than blanks and line feeds, which some readers trim at the edges of
// a line although CommonMark keeps it (a leading no-break space).
const OTHER_BLANK = /^[^\S \t\r\n]$/u;
const reference = (character: string) =>
  `&#x${character.codePointAt(0)!.toString(16).toUpperCase()};`;
