// Bare addresses that GFM reads as links ("https://example.com", "www.example.com",
// "someone@example.com") are written back bare, not as "<https://example.com>", which
// other readers would take for a link where the file had plain text.

import type { Link, Nodes, Parents, Root } from "mdast";
import {
  defaultHandlers,
  type Handle,
  type Info,
  type State,
} from "mdast-util-to-markdown";
import type { MarkSchema } from "@milkdown/kit/transformer";

/**
 * A link the parser made of a bare address: its text is the address, and it has no
 * source position (found in text after parsing) or its source is exactly its text (no
 * brackets or angle brackets).
 */
function readBare(node: { position?: Link["position"]; children?: unknown; url?: unknown }): boolean {
  const children = node.children as Nodes[] | undefined;
  const only = children?.length === 1 ? children[0] : undefined;
  if (only?.type !== "text") return false;
  const text = only.value;
  if (![text, `http://${text}`, `mailto:${text}`, `xmpp:${text}`].includes(node.url as string))
    return false;
  const { position } = node;
  if (position === undefined) return true;
  const start = position.start.offset;
  const end = position.end.offset;
  return start !== undefined && end !== undefined && end - start === text.length;
}

/** The link mark remembering that it was written as a bare address. */
export function withBareLinks(markType: MarkSchema): MarkSchema {
  return {
    ...markType,
    attrs: { ...markType.attrs, bare: { default: false, validate: "boolean" } },
    parseMarkdown: {
      match: markType.parseMarkdown.match,
      runner: (state, node, type) => {
        state.openMark(type, {
          href: node["url"] as string,
          title: node["title"] as string | null,
          bare: readBare(node),
        });
        state.next(node.children);
        state.closeMark(type);
      },
    },
    toMarkdown: {
      match: markType.toMarkdown.match,
      runner: (state, mark, node) => {
        state.withMark(mark, "link", undefined, {
          title: mark.attrs["title"] as string | null,
          url: mark.attrs["href"] as string,
          ...(mark.attrs["bare"] === true ? { bare: true } : {}),
        });
      },
    },
  };
}

const textOf = (node: Link): string | null => {
  const [only] = node.children;
  return node.children.length === 1 && only?.type === "text" ? only.value : null;
};

function linksIn(node: Nodes, found: Link[]): Link[] {
  if (node.type === "link") found.push(node);
  if ("children" in node) for (const child of node.children) linksIn(child, found);
  return found;
}

/** What is written after `node`, up to the next blank as far as it is text. */
function writtenAfter(
  node: Link,
  text: string,
  parent: Parents | undefined,
  state: State,
  info: Info,
): string {
  const siblings: Nodes[] = parent?.children ?? [];
  const next = siblings[siblings.indexOf(node) + 1];
  if (next?.type !== "text") return info.after;
  const written = state.handle(next, parent, state, {
    ...info,
    before: text.slice(-1),
    after: "",
  });
  return /^\S*/.exec(written)![0];
}

/**
 * Writes a link made of a bare address bare again when that reads back as the same
 * link in this place; otherwise as the package writes links.
 */
export function bareLinkHandler(parse: () => (text: string) => Root): Handle {
  const handle = ((node: Link, parent: Parents | undefined, state, info: Info) => {
    const text = textOf(node);
    if ((node as { bare?: boolean }).bare === true && text !== null && !node.title) {
      const before = /[\r\n]$/.test(info.before) ? "" : info.before.slice(-1);
      const after = writtenAfter(node, text, parent, state, info);
      const links = linksIn(parse()(before + text + after), []);
      const [link] = links;
      if (links.length === 1 && link!.url === node.url && textOf(link!) === text) return text;
    }
    return defaultHandlers.link(node, parent, state, info);
  }) as Handle & { peek: Handle };
  // An address that is not written bare is written in angle brackets, which start
  // like it as far as escaping what comes before is concerned; any other link starts
  // with a bracket ("!" before it must not make an image).
  const peek = (defaultHandlers.link as Handle & { peek: Handle }).peek;
  handle.peek = (node: Link, parent, state, info) => {
    const text = textOf(node);
    const address =
      (node as { bare?: boolean }).bare === true &&
      !node.title &&
      text !== null &&
      (node.url === text || node.url === `mailto:${text}`);
    return address ? text.charAt(0) : peek(node, parent, state, info);
  };
  return handle;
}
