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

const FOUND = "foundInText";

/**
 * Flags the links that the reader found in text after parsing; run before references
 * are resolved, which makes links without a source position too ("[https://a.b/][]").
 */
export function markLinksFoundInText(tree: Root): void {
  const visit = (node: Nodes) => {
    if (node.type === "link" && node.position === undefined)
      (node as Link & { [FOUND]?: boolean })[FOUND] = true;
    if ("children" in node) for (const child of node.children) visit(child);
  };
  visit(tree);
}

/**
 * A link the parser made of a bare address: its text is the address, and it was found
 * in text after parsing (`markLinksFoundInText`) or its source is exactly its text (no
 * brackets or angle brackets).
 */
function readBare(node: { position?: Link["position"]; children?: unknown; url?: unknown; [FOUND]?: unknown }): boolean {
  const children = node.children as Nodes[] | undefined;
  const only = children?.length === 1 ? children[0] : undefined;
  if (only?.type !== "text") return false;
  const text = only.value;
  if (![text, `http://${text}`, `mailto:${text}`, `xmpp:${text}`].includes(node.url as string))
    return false;
  const { position } = node;
  if (position === undefined) return node[FOUND] === true;
  const start = position.start.offset;
  const end = position.end.offset;
  return start !== undefined && end !== undefined && end - start === text.length;
}

function listOfNames(value: unknown): void {
  if (!Array.isArray(value) || !value.every((name) => typeof name === "string"))
    throw new RangeError("a link's marks around it are a list of names");
}

/**
 * The link mark remembering that it was written as a bare address, and the marks it
 * was read inside (`recordMarksAroundLinks`).
 */
export function withBareLinks(markType: MarkSchema): MarkSchema {
  return {
    ...markType,
    attrs: {
      ...markType.attrs,
      bare: { default: false, validate: "boolean" },
      inside: { default: [], validate: listOfNames },
    },
    parseMarkdown: {
      match: markType.parseMarkdown.match,
      runner: (state, node, type) => {
        state.openMark(type, {
          href: node["url"] as string,
          title: node["title"] as string | null,
          bare: readBare(node),
          inside: (node["inside"] as string[] | undefined) ?? [],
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

const ENDS = new Set(["emphasis", "strong", "delete", "tableCell"]);

/** What is written after `node`, up to and with the next blank as far as it is text. */
function writtenAfter(
  node: Link,
  text: string,
  parent: Parents | undefined,
  state: State,
  info: Info,
): string {
  const siblings: Nodes[] = parent?.children ?? [];
  const next = siblings[siblings.indexOf(node) + 1];
  // At the end of emphasis, strong or strike-through what follows is its closing
  // sequence, which ended the address when it was read (the whole line is read again
  // afterwards); a table cell ends where its delimiter starts.
  if (next === undefined && parent !== undefined && ENDS.has(parent.type)) return "";
  if (next?.type !== "text") return info.after;
  const written = state.handle(next, parent, state, {
    ...info,
    before: text.slice(-1),
    after: "",
  });
  // With the blank or line feed after it: a backslash before a line feed is a break.
  return /^\S*\s?/.exec(written)![0];
}

/**
 * What is written before `node` back to the last blank, when it is written bare: the
 * text before it as escaped before its first character ("<" before a letter becomes
 * "\\<"), or else what the serialiser says.
 */
function writtenBefore(
  node: Link,
  text: string,
  parent: Parents | undefined,
  state: State,
  info: Info,
): string {
  const siblings: Nodes[] = parent?.children ?? [];
  const previous = siblings[siblings.indexOf(node) - 1];
  const written =
    previous?.type === "text"
      ? state.handle(previous, parent, state, { ...info, after: text.charAt(0) })
      : info.before;
  return /\S*$/.exec(written)![0];
}

/** Whether `node` is written bare: it reads back as the same link in this place. */
function writesBare(
  parse: (text: string) => Root,
  node: Link,
  parent: Parents | undefined,
  state: State,
  info: Info,
): boolean {
  const text = textOf(node);
  // Not with a backslash at its end, which readers without GFM take for an escape.
  if ((node as { bare?: boolean }).bare !== true || text === null || text.endsWith("\\") || node.title)
    return false;
  const before = writtenBefore(node, text, parent, state, info);
  const after = writtenAfter(node, text, parent, state, info);
  const links = linksIn(parse(before + text + after), []);
  const [link] = links;
  if (links.length !== 1 || link!.url !== node.url || textOf(link!) !== text) return false;
  // Exactly over its text: "<" before it and ">" after it would make it an autolink
  // that takes them in.
  const start = link!.position?.start.offset;
  const end = link!.position?.end.offset;
  return start === undefined || (start === before.length && end === start + text.length);
}

/**
 * Writes a link made of a bare address bare again when that reads back as the same
 * link in this place; otherwise as the package writes links. What comes before it is
 * escaped for the form it is written in (a backslash before "<" or "!" before "[").
 */
export function bareLinkHandler(parse: () => (text: string) => Root): Handle {
  const handle = ((node: Link, parent: Parents | undefined, state, info: Info) =>
    writesBare(parse(), node, parent, state, info)
      ? textOf(node)!
      : inBrackets(parse(), node, state, () => defaultHandlers.link(node, parent, state, info))) as Handle & {
    peek: Handle;
  };
  const peek = (defaultHandlers.link as Handle & { peek: Handle }).peek;
  handle.peek = (node: Link, parent, state, info) =>
    writesBare(parse(), node, parent, state, info)
      ? textOf(node)!.charAt(0)
      : inBrackets(parse(), node, state, () => peek(node, parent, state, info));
  return handle;
}

/**
 * Runs `write` (the package's link writer or its peek) in brackets where the package
 * would take the angle-bracket form and that would not read back as this link:
 * "<a@b.cd_x>" is no autolink (an underscore in a domain).
 */
function inBrackets(parse: (text: string) => Root, node: Link, state: State, write: () => string): string {
  const text = textOf(node);
  const angle = `<${text}>`;
  if (state.options.resourceLink || text === null || !/^[a-z][a-z+.-]+:/i.test(node.url)) return write();
  const links = linksIn(parse(angle), []);
  const [link] = links;
  const readsBack =
    links.length === 1 &&
    link!.url === node.url &&
    textOf(link!) === text &&
    link!.position?.start.offset === 0 &&
    link!.position?.end.offset === angle.length;
  if (readsBack) return write();
  state.options.resourceLink = true;
  try {
    return write();
  } finally {
    state.options.resourceLink = false;
  }
}

/** The text of a tree with its white space runs as single blanks. */
function plain(node: Nodes): string {
  const collect = (at: Nodes): string =>
    "value" in at && typeof at.value === "string"
      ? at.value
      : at.type === "break"
        ? "\n"
        : "children" in at
          ? at.children.map((child) => collect(child as Nodes)).join("")
          : "";
  return collect(node).replace(/\s+/g, " ").trim();
}

const linkKey = (link: Link) => `${link.url}\u0000${textOf(link) ?? ""}`;

/** A serialiser extension as the processor keeps them. */
export interface WriterExtension {
  handlers?: Partial<Record<string, Handle>>;
  extensions?: WriterExtension[];
}

/** The handler for `type` that the extensions give, the last one winning. */
function extensionHandler(extensions: readonly WriterExtension[], type: string): Handle | undefined {
  let found: Handle | undefined;
  for (const extension of extensions) {
    found = extensionHandler(extension.extensions ?? [], type) ?? found;
    found = extension.handlers?.[type] ?? found;
  }
  return found;
}

/**
 * A block with bare addresses is read again as written: where what follows an address
 * lengthens or shortens it in the whole line, every address of the block is written
 * in brackets instead. The block is written by the handler it has without this check
 * (a task item's paragraph by GFM's).
 */
export function checkedBareLinks(
  parse: () => (text: string) => Root,
  extensions: () => readonly WriterExtension[],
  types: readonly ("paragraph" | "heading")[],
  handlers: Partial<Record<string, Handle>>,
): Partial<Record<string, Handle>> {
  return Object.fromEntries(
    types.map((type) => {
      const inner = (): Handle =>
        handlers[type] ??
        extensionHandler(extensions(), type) ??
        (defaultHandlers as Record<string, Handle>)[type]!;
      const handle: Handle = (node: Nodes, parent, state, info) => {
        const write = inner();
        const written = write(node, parent, state, info);
        const links = linksIn(node, []);
        const bare = links.filter((link) => (link as { bare?: boolean }).bare === true);
        if (bare.length === 0) return written;
        const reread = parse()(written);
        const read = linksIn(reread, []).map(linkKey);
        if (read.join("\n") === links.map(linkKey).join("\n") && plain(reread) === plain(node))
          return written;
        for (const link of bare) (link as { bare?: boolean }).bare = false;
        return write(node, parent, state, info);
      };
      return [type, handle];
    }),
  );
}
