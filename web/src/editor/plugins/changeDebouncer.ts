import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { onlyLoads } from "../source/blockStore";

export const changeDebouncerKey = new PluginKey("quorvane-change-debouncer");

export interface ChangeDebouncerOptions {
  /** Synchronously, on every update that changed the document. */
  onEdit: () => void;
  /** After the short delay since the last change, or the long one since the first. */
  onSettled: (documentChanged: boolean) => void;
  shortDelay?: number;
  longDelay?: number;
}

export function changeDebouncer({
  onEdit,
  onSettled,
  shortDelay = 160,
  longDelay = 800,
}: ChangeDebouncerOptions): Plugin {
  return new Plugin({
    key: changeDebouncerKey,
    // Counts the transactions that changed the document other than by loading far runs.
    state: {
      init: () => 0,
      apply: (tr, edits: number) => (tr.docChanged && !onlyLoads(tr) ? edits + 1 : edits),
    },
    view: () => {
      let pendingChange = false;
      let shortTimer: ReturnType<typeof setTimeout> | undefined;
      let longTimer: ReturnType<typeof setTimeout> | undefined;
      const cancel = () => {
        clearTimeout(shortTimer);
        clearTimeout(longTimer);
        shortTimer = undefined;
        longTimer = undefined;
      };
      const fire = () => {
        cancel();
        const changed = pendingChange;
        pendingChange = false;
        onSettled(changed);
      };
      return {
        update(view, previous) {
          const { state } = view;
          // Far runs turned into their blocks change no text.
          const docChanged = changeDebouncerKey.getState(state) !== changeDebouncerKey.getState(previous);
          if (docChanged) {
            pendingChange = true;
            onEdit();
          }
          if (
            // Far runs loaded: what the outline and the gutter know moved.
            state.doc !== previous.doc ||
            !state.selection.eq(previous.selection) ||
            state.storedMarks !== previous.storedMarks
          ) {
            clearTimeout(shortTimer);
            shortTimer = setTimeout(fire, shortDelay);
            longTimer ??= setTimeout(fire, longDelay);
          }
        },
        destroy: cancel,
      };
    },
  });
}
