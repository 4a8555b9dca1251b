// Each bullet list remembers the bullet it was written with, at every depth, so that
// a rewritten list keeps the nested lists' own markers: a file that starts a new list
// inside an item by switching from "-" to "*" is not respelt throughout.

import type { List, Nodes, Root } from "mdast";
import type { NodeSchema } from "@milkdown/kit/transformer";
import { defaultHandlers, type Handle } from "mdast-util-to-markdown";

const BULLETS = new Set(["*", "+", "-"]);
type Bullet = "*" | "+" | "-";
const isBullet = (value: unknown): value is Bullet =>
  typeof value === "string" && BULLETS.has(value);

/** Records on each bullet list of `tree` the bullet that `text` spells it with. */
export function recordListBullets(tree: Root, text: string): void {
  const visit = (node: Nodes) => {
    if (node.type === "list" && !node.ordered) {
      const start = node.position?.start.offset;
      const bullet = start === undefined ? undefined : text.charAt(start);
      if (isBullet(bullet)) (node as List & { bullet?: Bullet }).bullet = bullet;
    }
    if ("children" in node) for (const child of node.children) visit(child as Nodes);
  };
  visit(tree);
}

/** The bullet list node with the bullet it was read with. */
export function withListBullets(nodeType: NodeSchema): NodeSchema {
  return {
    ...nodeType,
    attrs: { ...nodeType.attrs, bullet: { default: null } },
    parseMarkdown: {
      match: nodeType.parseMarkdown.match,
      runner: (state, node, type) => {
        const bullet = isBullet(node["bullet"]) ? node["bullet"] : null;
        state
          .openNode(type, { spread: (node["spread"] as boolean | undefined) ?? false, bullet })
          .next(node.children)
          .closeNode();
      },
    },
    toMarkdown: {
      match: nodeType.toMarkdown.match,
      runner: (state, node) => {
        const bullet = node.attrs["bullet"] as unknown;
        state
          .openNode("list", undefined, {
            ordered: false,
            spread: node.attrs["spread"] as boolean,
            ...(isBullet(bullet) ? { bullet } : {}),
          })
          .next(node.content)
          .closeNode();
      },
    },
  };
}

const OTHER: Record<Bullet, Bullet> = { "*": "-", "-": "*", "+": "-" };

/**
 * Writes a list with its remembered bullet; the package's handler still switches to
 * the other bullet where the list would join the one before it or read as a rule.
 */
export const listWithBullet: Handle = (node: List, parent, state, info) => {
  const bullet = (node as List & { bullet?: unknown }).bullet;
  // The package switches bullets when the list written last used the same one, so that
  // two lists in a row stay two. A list inside an item with no list before it in that
  // item follows no list it could join: the one written last stood outside the item.
  if (parent?.type === "listItem") {
    const before = parent.children.slice(0, parent.children.indexOf(node as never));
    if (!before.some((child) => child.type === "list")) state.bulletLastUsed = undefined;
  }
  if (node.ordered || !isBullet(bullet)) return defaultHandlers.list(node, parent, state, info);
  const { options } = state;
  const saved = { bullet: options.bullet, bulletOther: options.bulletOther };
  options.bullet = bullet;
  options.bulletOther = saved.bulletOther !== undefined && saved.bulletOther !== bullet
    ? saved.bulletOther
    : OTHER[bullet];
  try {
    return defaultHandlers.list(node, parent, state, info);
  } finally {
    options.bullet = saved.bullet;
    options.bulletOther = saved.bulletOther;
  }
};
