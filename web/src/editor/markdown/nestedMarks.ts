// Emphasis inside emphasis of the same kind ("*(*foo*)*", "**foo **bar** baz**"), and
// marks that start together written in the nesting they have.
//
// A mark type excludes itself by default, so the editor would hold one emphasis where
// the text has two. Here emphasis and strong marks carry their nesting depth and may
// stack; toggling still removes every mark of the kind, since commands act on the type.
// On write, marks that open on the same text are nested by how far each runs, so the
// one that goes on stays open ("***foo* bar**" is strong around emphasis, not two
// strongs), and the delimiters are chosen so that each pair reads back as written.

import type { Link, Nodes, Root } from "mdast";
import type { MarkType, Node, Mark, Attrs } from "@milkdown/kit/prose/model";
import {
  emphasisSchema,
  headingSchema,
  paragraphSchema,
  strongSchema,
} from "@milkdown/kit/preset/commonmark";
import {
  strikethroughSchema,
  tableCellSchema,
  tableHeaderSchema,
} from "@milkdown/kit/preset/gfm";
import type {
  MarkSchema,
  NodeSchema,
  ParserState,
} from "@milkdown/kit/transformer";
import {
  defaultHandlers,
  type Handle,
  type Handlers,
  type State,
} from "mdast-util-to-markdown";

type MarkRunner = MarkSchema["toMarkdown"]["runner"];
type NodeRunner = NodeSchema["toMarkdown"]["runner"];

/** Where each inline node of the textblock being written stands among its siblings. */
type Places = Map<Node, { siblings: readonly Node[]; index: number }>;
/** The blocks being written, innermost last, with their places once asked for. */
const written: { block: Node; places: Places | null }[] = [];

function placesOf(block: Node): Places {
  const places: Places = new Map();
  const visit = (node: Node) => {
    if (!node.inlineContent) {
      node.forEach(visit);
      return;
    }
    const siblings: Node[] = [];
    node.forEach((child) => siblings.push(child));
    siblings.forEach((child, index) => {
      if (!places.has(child)) places.set(child, { siblings, index });
    });
  };
  visit(block);
  return places;
}

/** Runs a textblock's (or table cell's) writer with its inline nodes' places known. */
function withPlaces(runner: NodeRunner): NodeRunner {
  return (state, node) => {
    written.push({ block: node, places: null });
    try {
      runner(state, node);
    } finally {
      written.pop();
    }
  };
}

// Marks whose writer opens a node that can span several inline nodes.
const SPANNING = new Set(["emphasis", "strong", "strike_through", "link"]);
let opening = false;

/** How many inline nodes from `index` on carry `mark`. */
function reach(siblings: readonly Node[], index: number, mark: Mark): number {
  let end = index;
  while (end < siblings.length && mark.isInSet(siblings[end]!.marks)) end++;
  return end - index;
}

const priorityOf = (mark: Mark) =>
  (mark.type.spec as { priority?: number }).priority ?? 50;
const depthOf = (mark: Mark) => {
  const depth: unknown = mark.attrs["depth"];
  return typeof depth === "number" ? depth : 0;
};

/**
 * The package opens the marks that start on a node in a fixed order, whatever their
 * length. The first of them to be written opens all, the longest outermost; marks
 * already open are left as they are (opening an open mark does nothing).
 */
function ordered(runner: MarkRunner): MarkRunner {
  return (state, mark, node) => {
    const spanning = node.marks.filter((m) => SPANNING.has(m.type.name));
    const block = written.at(-1);
    if (opening || spanning.length < 2 || block === undefined) return runner(state, mark, node);
    block.places ??= placesOf(block.block);
    const place = block.places.get(node);
    if (place === undefined) return runner(state, mark, node);
    const { siblings, index } = place;
    const reaches = spanning.map((m) => ({ m, reach: reach(siblings, index, m) }));
    // Over the same text as a link, the marks it was read inside stay outside it.
    const link = reaches.find(({ m }) => m.type.name === "link");
    const inside = (link?.m.attrs["inside"] as readonly string[] | undefined) ?? [];
    const side = ({ m, reach }: { m: Mark; reach: number }) =>
      link === undefined || m === link.m || reach !== link.reach
        ? 1
        : inside.includes(`${m.type.name}:${depthOf(m)}`)
          ? 0
          : 2;
    const order = reaches
      .sort(
        (a, b) =>
          b.reach - a.reach ||
          // A bare address stays bare only around nothing but its text.
          Number(a.m.attrs["bare"] === true) - Number(b.m.attrs["bare"] === true) ||
          side(a) - side(b) ||
          priorityOf(a.m) - priorityOf(b.m) ||
          depthOf(a.m) - depthOf(b.m),
      )
      .map(({ m }) => m);
    opening = true;
    try {
      for (const m of order) {
        const spec = m.type.spec as MarkSchema;
        spec.toMarkdown.runner(state, m, node);
      }
    } finally {
      opening = false;
    }
    return undefined;
  };
}

/**
 * Emphasis and strong that may hold marks of their own kind. The parser closes a mark
 * by type, which also drops the outer ones, so those are opened again.
 */
function stacking(markType: MarkSchema): MarkSchema {
  const open = new WeakMap<ParserState, Attrs[]>();
  return {
    ...markType,
    excludes: "",
    attrs: {
      ...markType.attrs,
      depth: { default: 0, validate: "number" },
    },
    parseMarkdown: {
      match: markType.parseMarkdown.match,
      runner: (state, node, type: MarkType) => {
        const stack = open.get(state) ?? [];
        open.set(state, stack);
        const attrs = { marker: node["marker"], depth: stack.length };
        stack.push(attrs);
        state.openMark(type, attrs);
        try {
          state.next(node.children);
        } finally {
          stack.pop();
          state.closeMark(type);
          for (const outer of stack) state.openMark(type, outer);
        }
      },
    },
    toMarkdown: {
      match: markType.toMarkdown.match,
      runner: ordered(markType.toMarkdown.runner),
    },
  };
}

const SPANNING_NODES: Record<string, string> = {
  emphasis: "emphasis",
  strong: "strong",
  delete: "strike_through",
};

/**
 * Gives each link the marks it stands in, as "name:depth" ("*[a](u)*" is a link inside
 * "emphasis:0", "[*a*](u)" emphasis inside a link), which the editor's marks do not
 * say; run on the tree after references are resolved.
 */
export function recordMarksAroundLinks(tree: Root): void {
  const visit = (node: Nodes, around: readonly string[]) => {
    if (node.type === "link") {
      if (around.length > 0) (node as Link & { inside?: string[] }).inside = [...around];
      return;
    }
    if (!("children" in node)) return;
    const name = SPANNING_NODES[node.type];
    const depth = around.filter((mark) => mark.startsWith(`${name}:`)).length;
    const inner = name === undefined ? around : [...around, `${name}:${depth}`];
    for (const child of node.children) visit(child, inner);
  };
  visit(tree, []);
}

export const withOrderedMarks = (markType: MarkSchema): MarkSchema => ({
  ...markType,
  toMarkdown: { ...markType.toMarkdown, runner: ordered(markType.toMarkdown.runner) },
});

const withInlinePlaces = (nodeType: NodeSchema): NodeSchema => ({
  ...nodeType,
  toMarkdown: { ...nodeType.toMarkdown, runner: withPlaces(nodeType.toMarkdown.runner) },
});

export const nestedMarkSchemas = [
  emphasisSchema.extendSchema((previous) => (ctx) => stacking(previous(ctx))),
  strongSchema.extendSchema((previous) => (ctx) => stacking(previous(ctx))),
  strikethroughSchema.extendSchema((previous) => (ctx) => withOrderedMarks(previous(ctx))),
  paragraphSchema.extendSchema((previous) => (ctx) => withInlinePlaces(previous(ctx))),
  headingSchema.extendSchema((previous) => (ctx) => withInlinePlaces(previous(ctx))),
  tableCellSchema.extendSchema((previous) => (ctx) => withInlinePlaces(previous(ctx))),
  tableHeaderSchema.extendSchema((previous) => (ctx) => withInlinePlaces(previous(ctx))),
];

/**
 * Emphasis and strong written with the delimiter they were read with where it pairs,
 * the other one where it would not ("*_foo_*", "**__foo__**"): the serialiser tries
 * the delimiters in this order until every pair reads back as the node it stands for.
 */
function attentive(construct: "emphasis" | "strong"): Handle {
  const size = construct === "strong" ? 2 : 1;
  const preferred = (node: { marker?: unknown }, state: State) => {
    const marker = node.marker ?? state.options[construct];
    return marker === "_" ? "_" : "*";
  };
  const handle = ((node, parent, state, info) =>
    defaultHandlers[construct](node, parent, state, info)) as Handle & {
    attention: (node: { marker?: unknown }, state: State) => {
      construct: string;
      markers: string[];
      sizes: number[];
    };
    peek: Handle;
  };
  handle.attention = (node, state) => {
    const first = preferred(node, state);
    return { construct, markers: first === "_" ? ["_", "*"] : ["*", "_"], sizes: [size] };
  };
  handle.peek = (node, _parent, state) => preferred(node as { marker?: unknown }, state);
  return handle;
}

export const nestedMarkHandlers: Partial<Handlers> = {
  emphasis: attentive("emphasis"),
  strong: attentive("strong"),
};
