import type { Node } from "@milkdown/kit/prose/model";
import {
  Plugin,
  PluginKey,
  type EditorState,
  type Transaction,
} from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet } from "@milkdown/kit/prose/view";
import { CURRENT_MATCH_SPEC, SEARCH_MATCH_SPEC } from "../nodeViews/codeBlockSearch";
import { blockMatches } from "./findMatches";
import type { SearchOptions } from "./searchOptions";

export interface SearchHighlightState {
  set: DecorationSet;
  count: number;
}

export const searchPluginKey = new PluginKey<SearchHighlightState>("quorvane-search");
export const SEARCH_REFRESH_META = "quorvane-search-refresh";

export interface SearchHighlightOptions {
  /** Read on every transaction: whether the pane is open, and the options. */
  current: () => { open: boolean; options: SearchOptions };
  /** After every view update: the number of highlighted matches. */
  onCount: (count: number) => void;
}

const EMPTY: SearchHighlightState = { set: DecorationSet.empty, count: 0 };

/** Marks a transaction so that the highlights are recomputed. */
export function refreshSearch(tr: Transaction): Transaction {
  return tr.setMeta(SEARCH_REFRESH_META, true);
}

function decorations(block: Node, start: number, options: SearchOptions): Decoration[] {
  return blockMatches(block, options).map((match) =>
    Decoration.inline(start + match.from, start + match.to, { class: "search-match" }, SEARCH_MATCH_SPEC),
  );
}

function countOf(doc: Node, options: SearchOptions): number {
  let count = 0;
  doc.forEach((block) => (count += blockMatches(block, options).length));
  return count;
}

function highlightAll(doc: Node, options: SearchOptions): SearchHighlightState {
  const found: Decoration[] = [];
  doc.forEach((block, start) => found.push(...decorations(block, start, options)));
  return { set: DecorationSet.create(doc, found), count: found.length };
}

/** The top-level blocks of the new document that a transaction's steps touched. */
function touchedBlocks(tr: Transaction): Map<number, Node> {
  const blocks = new Map<number, Node>();
  const { doc, mapping } = tr;
  const size = doc.content.size;
  mapping.maps.forEach((map, index) => {
    const rest = mapping.slice(index + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      // One position either side, so that blocks joined or split at the edge are read too.
      const from = Math.max(0, rest.map(newStart, -1) - 1);
      const to = Math.min(size, rest.map(newEnd, 1) + 1);
      doc.nodesBetween(from, to, (node, position) => {
        blocks.set(position, node);
        return false;
      });
    });
  });
  return blocks;
}

/** Moves the highlights with the edit and searches again only the blocks it touched. */
function highlightEdit(tr: Transaction, previous: SearchHighlightState, options: SearchOptions): SearchHighlightState {
  let set = previous.set.map(tr.mapping, tr.doc);
  for (const [start, block] of touchedBlocks(tr)) {
    const end = start + block.nodeSize;
    set = set.remove(set.find(start, end)).add(tr.doc, decorations(block, start, options));
  }
  return { set, count: countOf(tr.doc, options) };
}

// The selected match stands apart from the others: while the find field has the focus
// the editor draws no selection of its own.
function withCurrent(state: EditorState): DecorationSet | undefined {
  const set = searchPluginKey.getState(state)?.set;
  const { from, to, empty } = state.selection;
  if (set === undefined || empty) return set;
  const match = set.find(from, from).find((found) => found.from === from && found.to === to);
  if (match === undefined) return set;
  const current = Decoration.inline(
    from,
    to,
    { class: "search-match search-current" },
    CURRENT_MATCH_SPEC,
  );
  return set.remove([match]).add(state.doc, [current]);
}

export function searchHighlight({
  current,
  onCount,
}: SearchHighlightOptions): Plugin<SearchHighlightState> {
  return new Plugin<SearchHighlightState>({
    key: searchPluginKey,
    state: {
      init: () => EMPTY,
      apply(tr, previous) {
        const { open, options } = current();
        if (!open || options.query === "") return EMPTY;
        if (tr.getMeta(SEARCH_REFRESH_META) === true || previous === EMPTY)
          return highlightAll(tr.doc, options);
        if (!tr.docChanged) return previous;
        return highlightEdit(tr, previous, options);
      },
    },
    props: {
      decorations: withCurrent,
    },
    view: () => ({
      update: (view) => onCount(searchPluginKey.getState(view.state)?.count ?? 0),
    }),
  });
}
