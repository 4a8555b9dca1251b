import { useCallback, useState } from "react";
import type { EditorView } from "@milkdown/kit/prose/view";
import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { goToLine, goToLineValue, type GoToLineValue } from "../../editor/lines/goToLine";
import { revealSelection } from "../../editor/revealSelection";

export interface GoToLine {
  /** The dialog's value while it is open, else null. */
  value: GoToLineValue | null;
  /** Ctrl+G and "Go To…". */
  open: () => void;
  go: (line: number) => void;
  cancel: () => void;
}

export function useGoToLine(
  view: () => EditorView | null,
  focusEditor: () => void,
): GoToLine {
  const [value, setValue] = useState<GoToLineValue | null>(null);

  const open = useCallback(() => {
    closeOpenMenus();
    const editor = view();
    if (editor !== null) setValue(goToLineValue(editor.state));
  }, [view]);

  const finish = useCallback(() => {
    setValue(null);
    requestAnimationFrame(() => focusEditor());
  }, [focusEditor]);

  const go = useCallback(
    (line: number) => {
      const editor = view();
      if (editor !== null && goToLine(editor.state, line, editor.dispatch) && !editor.hasFocus())
        revealSelection(editor);
      finish();
    },
    [view, finish],
  );

  return { value, open, go, cancel: finish };
}
