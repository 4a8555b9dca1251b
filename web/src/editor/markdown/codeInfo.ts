// A fenced code block's info string after the language ("```js title=\"a.js\"",
// "```{note} 10.0"): the package keeps only the language, so the rest was lost
// whenever the block was rewritten.

import type { NodeSchema } from "@milkdown/kit/transformer";

export function withCodeMeta(nodeType: NodeSchema): NodeSchema {
  return {
    ...nodeType,
    attrs: { ...nodeType.attrs, meta: { default: null, validate: "string|null" } },
    parseMarkdown: {
      match: nodeType.parseMarkdown.match,
      runner: (state, node, type) => {
        const value = node["value"] as string | null;
        state.openNode(type, {
          language: (node["lang"] as string | null) ?? "",
          meta: (node["meta"] as string | null) ?? null,
        });
        if (value) state.addText(value);
        state.closeNode();
      },
    },
    toMarkdown: {
      match: nodeType.toMarkdown.match,
      runner: (state, node) => {
        const language = node.attrs["language"] as string;
        state.addNode("code", undefined, node.content.firstChild?.text ?? "", {
          lang: language,
          // Without a language the info string has no place for it.
          meta: language ? (node.attrs["meta"] as string | null) : null,
        });
      },
    },
  };
}
