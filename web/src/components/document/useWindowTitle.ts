import { useEffect, useRef } from "react";
import { currentWindow, inHost } from "../../host/shell";
import { windowTitle } from "./windowTitle";

export const TITLE_FAILURE_MESSAGE = "The window title could not be updated.";

/** While active, the page's title (and the window's, in the program) names the document. */
export function useWindowTitle(
  active: boolean,
  name: string,
  modified: boolean,
  alert: (message: string) => void,
): void {
  const latestAlert = useRef(alert);
  latestAlert.current = alert;
  useEffect(() => {
    if (!active) return;
    const title = windowTitle(name, modified);
    document.title = title;
    if (inHost()) {
      currentWindow()
        .setTitle(title)
        .catch(() => latestAlert.current(TITLE_FAILURE_MESSAGE));
    }
  }, [active, name, modified]);
}
