// The items of the all-tabs switcher and how its index steps.

import type { Session, WindowSummary } from "../host/types";

export interface NavigatorItem {
  label: string;
  number: number;
  id: string;
  name: string;
}

/**
 * Every window's tabs by window number: this window's from its own session, the others'
 * from their summaries; this window counts as number 1 when the list lacks it.
 */
export function navigatorItems(windows: readonly WindowSummary[], label: string, session: Session): NavigatorItem[] {
  const all = windows.some((w) => w.label === label)
    ? [...windows]
    : [...windows, { label, number: 1, tabs: [], activeId: session.activeId }];
  all.sort((a, b) => a.number - b.number);
  return all.flatMap((w) => {
    const tabs = w.label === label ? session.documents.map((d) => ({ id: d.id, name: d.name })) : w.tabs;
    return tabs.map((t) => ({ label: w.label, number: w.number, id: t.id, name: t.name }));
  });
}

/** The next index, wrapping; backwards with `back`; 0 when there is nothing. */
export function stepIndex(index: number, count: number, back: boolean): number {
  if (count === 0) return 0;
  return back ? (index - 1 + count) % count : (index + 1 + count) % count;
}

/** Where this window's active tab stands among the items, −1 when it is not there. */
export function activeIndex(items: readonly NavigatorItem[], label: string, activeId: string): number {
  return items.findIndex((item) => item.label === label && item.id === activeId);
}
