import { useEffect, useState, type RefObject } from "react";

export interface TabOverflow {
  /** Some tabs lie hidden left of the visible part. */
  left: boolean;
  right: boolean;
}

function measure(list: HTMLElement): TabOverflow {
  return {
    left: list.scrollLeft > 1,
    right: list.scrollWidth - list.clientWidth - list.scrollLeft > 1,
  };
}

/** Which sides of the tab list hide tabs, measured on scrolling and on every size change. */
export function useTabOverflow(
  listRef: RefObject<HTMLElement | null>,
  tabsKey: string,
): TabOverflow {
  const [overflow, setOverflow] = useState<TabOverflow>({ left: false, right: false });
  useEffect(() => {
    const list = listRef.current;
    if (list === null) return;
    const update = () => {
      const next = measure(list);
      setOverflow((kept) =>
        kept.left === next.left && kept.right === next.right ? kept : next,
      );
    };
    update();
    list.addEventListener("scroll", update);
    const observer =
      typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    observer?.observe(list);
    for (const tab of list.children) observer?.observe(tab);
    return () => {
      list.removeEventListener("scroll", update);
      observer?.disconnect();
    };
  }, [listRef, tabsKey]);
  return overflow;
}
