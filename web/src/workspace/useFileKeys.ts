import { useEffect, useRef } from "react";
import type { ActionBinding } from "../actions/actionTable";
import { PAGE_ACTIONS, type FileActionId } from "../actions/pageActions";

/**
 * The window's keys from the page's action table. A key runs its action whatever its menu
 * entry shows (the action guards itself), and takes the key from the page only while no
 * modal dialog is open; print's default is prevented even then.
 */
export function useFileKeys(
  actions: Readonly<Record<FileActionId, ActionBinding>>,
  dialogOpen: () => boolean,
): void {
  const latest = useRef({ actions, dialogOpen });
  latest.current = { actions, dialogOpen };
  useEffect(() => {
    const pressed = (event: KeyboardEvent) => {
      const action = PAGE_ACTIONS.forKey(event, "window");
      if (action === null) return;
      const { actions, dialogOpen } = latest.current;
      if (action.alwaysPreventDefault) event.preventDefault();
      if (dialogOpen()) return;
      event.preventDefault();
      actions[action.id as FileActionId].run();
    };
    window.addEventListener("keydown", pressed);
    return () => window.removeEventListener("keydown", pressed);
  }, []);
}
