import {
  Plugin,
  PluginKey,
  type EditorState,
  type SelectionBookmark,
  type Transaction,
} from "@milkdown/kit/prose/state";

// Keeps the link dialog's target range mapped through every edit while it is open.
export const linkBookmarkKey = new PluginKey<SelectionBookmark | null>(
  "quorvane-link-bookmark",
);

export function linkBookmark(): Plugin<SelectionBookmark | null> {
  return new Plugin<SelectionBookmark | null>({
    key: linkBookmarkKey,
    state: {
      init: () => null,
      apply(tr, bookmark) {
        const set = tr.getMeta(linkBookmarkKey) as
          SelectionBookmark | null | undefined;
        if (set !== undefined) return set;
        return bookmark === null || !tr.docChanged
          ? bookmark
          : bookmark.map(tr.mapping);
      },
    },
  });
}

export function rememberLinkRange(
  tr: Transaction,
  bookmark: SelectionBookmark | null,
): Transaction {
  return tr.setMeta(linkBookmarkKey, bookmark);
}

export function rememberedLinkRange(
  state: EditorState,
): SelectionBookmark | null {
  return linkBookmarkKey.getState(state) ?? null;
}
