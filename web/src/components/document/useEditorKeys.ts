import { useEffect, useRef } from "react";
import { editorKeyAction, type EditorKeyAction } from "./editorKeys";

export interface EditorKeysInput {
  active: boolean;
  /** The editing surface, for the keys that act only while it has the focus. */
  surface: () => HTMLElement | null;
  linkDialogOpen: boolean;
  perform: (action: EditorKeyAction) => void;
}

/**
 * One capture-phase key listener per editor. It stands aside unless this editor is
 * active and no modal dialog is open on the page.
 */
export function useEditorKeys(input: EditorKeysInput): void {
  const latest = useRef(input);
  latest.current = input;
  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      const { active, surface, linkDialogOpen, perform } = latest.current;
      if (!active || document.querySelector("dialog[open]") !== null) return;
      const editing = surface();
      const focused = document.activeElement;
      const decision = editorKeyAction(event, {
        inSurface:
          editing !== null && focused !== null && editing.contains(focused),
        linkDialogOpen,
      });
      if (decision === null) return;
      event.preventDefault();
      // Keeps the editing library's own bindings for these keys from running.
      if (decision.stop) event.stopImmediatePropagation();
      perform(decision.action);
    };
    window.addEventListener("keydown", listener, true);
    return () => window.removeEventListener("keydown", listener, true);
  }, []);
}
