import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet } from "@milkdown/kit/prose/view";
import { findMatches } from "./findMatches";
import type { SearchOptions } from "./searchOptions";

export const searchPluginKey = new PluginKey<DecorationSet>("quorvane-search");
export const SEARCH_REFRESH_META = "quorvane-search-refresh";

export interface SearchHighlightOptions {
  /** Read on every transaction: whether the pane is open, and the options. */
  current: () => { open: boolean; options: SearchOptions };
  /** After every view update: the number of highlighted matches. */
  onCount: (count: number) => void;
}

/** Marks a transaction so that the highlights are recomputed. */
export function refreshSearch(tr: Transaction): Transaction {
  return tr.setMeta(SEARCH_REFRESH_META, true);
}

export function searchHighlight({
  current,
  onCount,
}: SearchHighlightOptions): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: searchPluginKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set) {
        const { open, options } = current();
        if (!open) return DecorationSet.empty;
        if (!tr.docChanged && tr.getMeta(SEARCH_REFRESH_META) !== true) {
          return set.map(tr.mapping, tr.doc);
        }
        return DecorationSet.create(
          tr.doc,
          findMatches(tr.doc, options).map((match) =>
            Decoration.inline(match.from, match.to, { class: "search-match" }),
          ),
        );
      },
    },
    props: {
      decorations: (state) => searchPluginKey.getState(state),
    },
    view: () => ({
      update: (view) =>
        onCount(searchPluginKey.getState(view.state)?.find().length ?? 0),
    }),
  });
}
