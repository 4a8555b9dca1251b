import { useEffect } from "react";
import { installDialogKeyboard } from "./dialogKeyboard";

/** Page-wide dialog keys; the workspace shell calls it once. */
export function useDialogKeyboard(): void {
  useEffect(() => installDialogKeyboard(document), []);
}
