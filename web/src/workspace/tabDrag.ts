// Geometry of dragging a tab in the strip: where it would go, when a press becomes a
// drag, and how the strip scrolls near its edges; and the pointer drag itself.

import { nativeBridge } from "../host/bridge";
import { emitTo } from "../host/shell";
import type { DropTarget, Point } from "../host/types";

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

/** What the pointer drag needs of its strip and workspace. */
export interface PointerDragStrip {
  label(): string;
  /** Busy or closing. */
  blocked(): boolean;
  tabName(id: string): string | undefined;
  dark(): boolean;
  /** The insertion point of x in this strip, the dragged tab left out. */
  insertion(x: number, dragged: string | null): InsertionPoint;
  /** Scrolls the tab list by the edge step for x. */
  edgeScroll(x: number): void;
  reorder(id: string, before: string | null): void;
  moveToNewWindow(id: string, position: Point): void;
  report(failure: unknown): void;
}

/** What the strip shows of a drag. */
export interface DragView {
  dragged: string | null;
  marker: InsertionPoint | null;
}

interface Press {
  id: string;
  x: number;
  y: number;
  started: boolean;
}

/**
 * A tab dragged with the pointer inside the host: the host draws the preview that follows
 * the pointer, and on release says where the tab landed.
 */
export class PointerTabDrag {
  private press: Press | null = null;
  private escaped = false;
  private swallowing = false;
  private preview: Promise<void> | null = null;
  private shown: DragView = { dragged: null, marker: null };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly strip: PointerDragStrip) {}

  get view(): DragView {
    return this.shown;
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The click that ends a drag lands on the tab; it must neither activate nor close it. */
  swallowsClick(): boolean {
    return this.swallowing;
  }

  /** Primary-button press on a tab (not its close button). */
  pointerDown(id: string, x: number, y: number): void {
    if (this.strip.blocked()) return;
    this.escaped = false;
    this.press = { id, x, y, started: false };
  }

  /** Answers true when this move started the drag, so the caller captures the pointer. */
  pointerMove(x: number, y: number): boolean {
    const press = this.press;
    if (press === null) return false;
    let startedNow = false;
    if (!press.started) {
      if (!dragStarts(press.x, press.y, x, y)) return false;
      const title = this.strip.tabName(press.id) ?? "Quorvane";
      this.preview = nativeBridge.startTabPreview(title, this.strip.dark()).catch((failure: unknown) => {
        this.strip.report(failure);
      });
      press.started = true;
      this.swallowing = true;
      startedNow = true;
    }
    this.strip.edgeScroll(x);
    const inBand = y >= 0 && y < TITLE_BAR_HEIGHT && !this.escaped;
    this.show({ dragged: press.id, marker: inBand ? this.strip.insertion(x, press.id) : null });
    return startedNow;
  }

  async pointerUp(): Promise<void> {
    const press = this.press;
    if (press === null) return;
    this.stopPreview();
    this.press = null;
    this.show({ dragged: null, marker: null });
    if (!press.started) return;
    setTimeout(() => {
      this.swallowing = false;
    }, 0);
    if (this.escaped) {
      this.escaped = false;
      return;
    }
    let target: DropTarget;
    try {
      target = await nativeBridge.tabDropTarget();
    } catch (failure) {
      this.strip.report(failure);
      return;
    }
    const label = this.strip.label();
    if (target.target === label && target.titleBar) {
      this.strip.reorder(press.id, this.strip.insertion(target.x, press.id).before);
    } else if (target.outside) {
      this.strip.moveToNewWindow(press.id, [target.screenX - 80, target.screenY - 18]);
    } else if (target.target !== null && target.titleBar) {
      await emitTo(target.target, "quorvane-native-drop", { source: label, id: press.id, x: target.x }).catch(
        (failure: unknown) => this.strip.report(failure),
      );
    }
    // Dropped on a window's content: nothing happens.
  }

  pointerCancel(): void {
    this.stopPreview();
    this.press = null;
    this.swallowing = false;
    this.show({ dragged: null, marker: null });
  }

  /** Escape anywhere in the page: the running drag, if any, ends in nothing. */
  escape(): void {
    this.escaped = true;
    this.stopPreview();
    if (this.shown.marker !== null) this.show({ ...this.shown, marker: null });
  }

  // The stop waits for the start, so a late start cannot leave a preview behind.
  private stopPreview(): void {
    const pending = this.preview;
    if (pending === null) return;
    this.preview = null;
    void pending.then(() => nativeBridge.stopTabPreview().catch((failure: unknown) => this.strip.report(failure)));
  }

  private show(view: DragView): void {
    const same =
      view.dragged === this.shown.dragged &&
      view.marker?.before === this.shown.marker?.before &&
      view.marker?.x === this.shown.marker?.x;
    if (same) return;
    this.shown = view;
    for (const listener of [...this.listeners]) listener();
  }
}
