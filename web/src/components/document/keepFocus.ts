import type { MouseEvent } from "react";

/** A press on this control leaves the focus and the selection in the editing surface. */
export function keepFocus(event: MouseEvent): void {
  event.preventDefault();
}

/** A menu summary that must not open while the editor is not ready. */
export function openOnlyWhen(ready: boolean) {
  return (event: MouseEvent) => {
    if (!ready) event.preventDefault();
  };
}
