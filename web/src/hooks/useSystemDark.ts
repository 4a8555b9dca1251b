import { useEffect, useState } from "react";

const QUERY = "(prefers-color-scheme: dark)";

function query(): MediaQueryList | null {
  return typeof window.matchMedia === "function"
    ? window.matchMedia(QUERY)
    : null;
}

/** Whether the system prefers dark colours, followed while the page lives. */
export function useSystemDark(): boolean {
  const [dark, setDark] = useState(() => query()?.matches ?? false);
  useEffect(() => {
    const list = query();
    if (list === null) return;
    const onChange = () => setDark(list.matches);
    onChange();
    list.addEventListener("change", onChange);
    return () => list.removeEventListener("change", onChange);
  }, []);
  return dark;
}
