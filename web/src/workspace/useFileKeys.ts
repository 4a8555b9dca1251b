import { useEffect, useRef } from "react";
import { fileKeyAction, type FileKeyAction } from "./fileKeys";

/**
 * The window's File keys. Print's default is always prevented; the others act, and take
 * the key from the page, only while no modal dialog is open.
 */
export function useFileKeys(
  actions: Record<FileKeyAction, () => void>,
  dialogOpen: () => boolean,
): void {
  const latest = useRef({ actions, dialogOpen });
  latest.current = { actions, dialogOpen };
  useEffect(() => {
    const pressed = (event: KeyboardEvent) => {
      const action = fileKeyAction(event);
      if (action === null) return;
      const { actions, dialogOpen } = latest.current;
      if (action === "print") event.preventDefault();
      if (dialogOpen()) return;
      event.preventDefault();
      actions[action]();
    };
    window.addEventListener("keydown", pressed);
    return () => window.removeEventListener("keydown", pressed);
  }, []);
}
