import type { OutlineDock } from "../../appearance/normalizeAppearance";

export const OUTLINE_MIN_WIDTH = 150;
export const OUTLINE_MAX_WIDTH = 600;
/** Pointer distance before a header press becomes a drag. */
export const DRAG_THRESHOLD = 5;
/** Distance from a window edge at which a drag previews docking there. */
export const DOCK_ZONE = 90;
/** A floating panel stays below the tab strip. */
export const FLOATING_TOP = 40;

export interface Point {
  x: number;
  y: number;
}

export function clampOutlineWidth(width: number, innerWidth: number): number {
  const widest = Math.min(OUTLINE_MAX_WIDTH, innerWidth - 80);
  return Math.max(OUTLINE_MIN_WIDTH, Math.min(width, widest));
}

/** The resizer sits on the left edge of a right-docked panel, so it pulls the other way. */
export function resizeDirection(dock: OutlineDock): 1 | -1 {
  return dock === "right" ? -1 : 1;
}

export function dockPreview(x: number, innerWidth: number): "left" | "right" | null {
  if (x < DOCK_ZONE) return "left";
  if (x > innerWidth - DOCK_ZONE) return "right";
  return null;
}

function within(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

/** Keeps a floating panel of the given size inside the window and below the strip. */
export function clampFloating(
  position: Point,
  size: { width: number; height: number },
  inner: { width: number; height: number },
): Point {
  return {
    x: within(position.x, 0, inner.width - size.width),
    y: within(position.y, FLOATING_TOP, inner.height - size.height),
  };
}

export function initialFloating(inner: { width: number; height: number }): Point {
  return {
    x: Math.max(0, Math.min(32, inner.width - 270)),
    y: Math.max(
      FLOATING_TOP,
      Math.min(130, inner.height - Math.min(350, inner.height - 60)),
    ),
  };
}
