// A link without text, such as "[](./target.md)", has nothing to carry a link mark,
// so it is an inline node of its own instead of vanishing.

import { $node } from "@milkdown/kit/utils";

export const emptyLinkNode = $node("empty_link", () => ({
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,
  attrs: {
    href: { default: "", validate: "string" },
    title: { default: null, validate: "string|null" },
  },
  parseDOM: [
    {
      tag: "span.empty-link",
      getAttrs: (dom) => ({
        href: (dom as HTMLElement).dataset["href"] ?? "",
        title: (dom as HTMLElement).getAttribute("title"),
      }),
    },
  ],
  // Not an anchor: the address is only shown, never followed from here.
  toDOM: (node) => [
    "span",
    {
      class: "empty-link",
      "data-href": node.attrs["href"] as string,
      title: (node.attrs["title"] as string | null) ?? (node.attrs["href"] as string),
    },
  ],
  parseMarkdown: {
    match: (node) =>
      node.type === "link" &&
      (!Array.isArray(node.children) || node.children.length === 0),
    runner: (state, node, type) => {
      state.addNode(type, {
        href: typeof node.url === "string" ? node.url : "",
        title: typeof node.title === "string" ? node.title : null,
      });
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === "empty_link",
    runner: (state, node) => {
      state.addNode("link", [], undefined, {
        url: node.attrs["href"] as string,
        title: node.attrs["title"] as string | null,
      });
    },
  },
}));
