import { useLayoutEffect, type RefObject } from "react";
import type { ThemeChoice } from "../appearance/normalizeAppearance";
import { currentWindow, inHost } from "../host/shell";
import { useSystemDark } from "./useSystemDark";

/**
 * Colours the page by the chosen theme (the system's preference for "system") and, in the
 * host, hands the choice to the native window, with no value so that it follows the system.
 */
export function useAppearanceTheme(
  theme: ThemeChoice,
  reportRef: RefObject<(failure: unknown) => void>,
): void {
  const systemDark = useSystemDark();
  const effective =
    theme === "system" ? (systemDark ? "dark" : "light") : theme;
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.dataset.theme = effective;
    root.style.colorScheme = effective;
    if (!inHost()) return;
    currentWindow()
      .setTheme(theme === "system" ? null : theme)
      .catch((error: unknown) => reportRef.current(String(error)));
  }, [effective, theme, reportRef]);
}
