// Geometry of dragging a tab in the strip: where it would go, when a press becomes a
// drag, and how the strip scrolls near its edges.

export const DRAG_START_DISTANCE = 6;
export const TITLE_BAR_HEIGHT = 40;
export const TAB_DRAG_TYPE = "application/x-quorvane-tab";

export interface Box {
  left: number;
  right: number;
}

export interface InsertionPoint {
  before: string | null;
  x: number;
}

/** A press becomes a drag from 6 pixels of movement, measured in a straight line. */
export function dragStarts(pressX: number, pressY: number, x: number, y: number): boolean {
  return Math.hypot(x - pressX, y - pressY) >= DRAG_START_DISTANCE;
}

/**
 * Before the first tab whose centre lies right of x (the dragged tab left out), else at
 * the end; the marker sits 2 pixels outside that tab, clamped to the list.
 */
export function insertionPoint(
  x: number,
  tabs: readonly (Box & { id: string })[],
  list: Box | null,
  windowWidth: number,
  dragged: string | null = null,
): InsertionPoint {
  const others = tabs.filter((t) => t.id !== dragged);
  const next = others.find((t) => (t.left + t.right) / 2 > x);
  let markerX: number;
  if (next !== undefined) markerX = next.left - 2;
  else if (others.length > 0) markerX = others[others.length - 1]!.right + 2;
  else markerX = list?.left ?? x;
  const low = list?.left ?? 0;
  const high = list?.right ?? windowWidth;
  return { before: next?.id ?? null, x: Math.min(Math.max(markerX, low), high) };
}

/** The scroll step near either edge of the list while dragging. */
export function edgeScroll(left: number, right: number, x: number): number {
  if (x < left + 28) return -12;
  if (x > right - 28) return 12;
  return 0;
}

/** The drag data of a tab, or null when it is not one. */
export function readTabDrag(text: string): { window: string; id: string } | null {
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null) return null;
    const { window, id } = value as Record<string, unknown>;
    return typeof window === "string" && typeof id === "string" ? { window, id } : null;
  } catch {
    return null;
  }
}

/** The insertion point of x in this page's tab strip. */
export function stripInsertion(x: number, dragged: string | null = null): InsertionPoint {
  const list = document.querySelector<HTMLElement>(".quorvane-tabs [role=tablist]");
  const tabs = [...(list?.querySelectorAll<HTMLElement>(".document-tab") ?? [])].map((element) => {
    const box = element.getBoundingClientRect();
    return { id: element.dataset.tabId ?? "", left: box.left, right: box.right };
  });
  const box = list?.getBoundingClientRect() ?? null;
  return insertionPoint(x, tabs, box, window.innerWidth, dragged);
}
