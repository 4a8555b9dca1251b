// Front matter (YAML between "---" lines or TOML between "+++" lines at the very start
// of a file, read by the editor's parser) is its own block of plain text, written back
// with its fences.

import { $node } from "@milkdown/kit/utils";

const KINDS = ["yaml", "toml"] as const;
type Kind = (typeof KINDS)[number];

const kindOf = (value: unknown): Kind => (value === "toml" ? "toml" : "yaml");

/** Serialiser handlers for the two kinds of front matter node. */
export const frontMatterHandlers = Object.fromEntries(
  KINDS.map((kind) => {
    const fence = kind === "toml" ? "+++" : "---";
    return [
      kind,
      (node: { value?: string }) =>
        node.value ? `${fence}\n${node.value}\n${fence}` : `${fence}\n${fence}`,
    ];
  }),
);

export const frontMatterNode = $node("front_matter", () => ({
  group: "block",
  content: "text*",
  marks: "",
  code: true,
  defining: true,
  attrs: { kind: { default: "yaml", validate: "string" } },
  parseDOM: [
    {
      tag: "pre.front-matter",
      preserveWhitespace: "full",
      getAttrs: (dom) => ({
        kind: kindOf((dom as HTMLElement).dataset["kind"]),
      }),
    },
  ],
  toDOM: (node) => [
    "pre",
    {
      class: "front-matter",
      "data-kind": kindOf(node.attrs["kind"]),
      spellcheck: "false",
    },
    ["code", 0],
  ],
  parseMarkdown: {
    match: (node) => node.type === "yaml" || node.type === "toml",
    runner: (state, node, type) => {
      state.openNode(type, { kind: kindOf(node.type) });
      if (typeof node.value === "string" && node.value !== "")
        state.addText(node.value);
      state.closeNode();
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === "front_matter",
    runner: (state, node) => {
      state.addNode(kindOf(node.attrs["kind"]), undefined, node.textContent);
    },
  },
}));
