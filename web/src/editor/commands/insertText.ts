import { closeHistory } from "@milkdown/kit/prose/history";
import type { Command } from "@milkdown/kit/prose/state";

/** Replaces the selection with `text` as an undo step of its own. */
export function insertTextStep(text: string): Command {
  return (state, dispatch) => {
    if (dispatch)
      dispatch(closeHistory(state.tr.insertText(text)).scrollIntoView());
    return true;
  };
}
