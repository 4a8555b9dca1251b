// Link reference definitions inside a list item or quote. The parser resolves
// references into links and drops every definition; at the top level the text between
// blocks keeps them, but inside a container they would be lost when it is rewritten
// (and with them the blank line that makes a list loose). There they are a block of
// their own, shown as written and written back as a definition.

import type { Definition, Nodes, Root } from "mdast";
import { $node } from "@milkdown/kit/utils";

const KEPT = "keptDefinition";

/**
 * Gives each definition inside a container a copy after it that the reference
 * resolution leaves in place; run on the parsed tree before the remark plug-ins.
 */
export function keepNestedDefinitions(tree: Root): void {
  const visit = (node: Nodes) => {
    if (!("children" in node)) return;
    const children = node.children as Nodes[];
    for (let i = 0; i < children.length; i++) {
      const child = children[i]!;
      if (child.type === "definition" && node.type !== "root") {
        const { identifier, label, url, title } = child;
        children.splice(i + 1, 0, { type: KEPT, identifier, label, url, title } as never);
        i++;
      } else visit(child);
    }
  };
  visit(tree);
}

const text = (attrs: Record<string, unknown>): string => {
  const label = (attrs["label"] as string | null) ?? (attrs["identifier"] as string);
  const title = attrs["title"] as string | null;
  return `[${label}]: ${attrs["url"] as string}${title === null ? "" : ` "${title}"`}`;
};

export const definitionNode = $node("reference_definition", () => ({
  group: "block",
  atom: true,
  selectable: true,
  attrs: {
    identifier: { default: "", validate: "string" },
    label: { default: null, validate: "string|null" },
    url: { default: "", validate: "string" },
    title: { default: null, validate: "string|null" },
  },
  parseDOM: [
    {
      tag: "div.reference-definition",
      getAttrs: (dom) => {
        const { dataset } = dom as HTMLElement;
        return {
          identifier: dataset["identifier"] ?? "",
          label: dataset["label"] ?? null,
          url: dataset["url"] ?? "",
          title: dataset["title"] ?? null,
        };
      },
    },
  ],
  toDOM: (node) => {
    const { identifier, label, url, title } = node.attrs as Record<string, string | null>;
    return [
      "div",
      {
        class: "reference-definition",
        "data-identifier": identifier,
        "data-url": url,
        ...(label === null ? {} : { "data-label": label }),
        ...(title === null ? {} : { "data-title": title }),
        spellcheck: "false",
      },
      text(node.attrs),
    ];
  },
  parseMarkdown: {
    match: (node) => node.type === KEPT,
    runner: (state, node, type) => {
      const { identifier, label, url, title } = node as unknown as Definition;
      state.addNode(type, { identifier, label: label ?? null, url, title: title ?? null });
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === "reference_definition",
    runner: (state, node) => {
      const { identifier, label, url, title } = node.attrs as Record<string, string | null>;
      state.addNode("definition", undefined, undefined, {
        identifier: identifier ?? "",
        label: label ?? null,
        url: url ?? "",
        title: title ?? null,
      });
    },
  },
}));
