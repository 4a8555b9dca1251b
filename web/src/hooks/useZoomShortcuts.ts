import { useEffect } from "react";
import { ZOOM_RESET, zoomIn, zoomOut } from "../appearance/zoom";
import { anyDialogOpen } from "./dialogKeyboard";

const ZOOM_IN_KEYS = new Set(["+", "=", "Add"]);
const ZOOM_OUT_KEYS = new Set(["-", "_", "Subtract"]);

/** The zoom a key press asks for, or null when the press is not a zoom key. */
export function zoomForKey(event: KeyboardEvent, zoom: number): number | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  if (ZOOM_IN_KEYS.has(event.key)) return zoomIn(zoom);
  if (ZOOM_OUT_KEYS.has(event.key)) return zoomOut(zoom);
  if (event.key === "0") return ZOOM_RESET;
  return null;
}

/** The zoom a wheel turn asks for; only Ctrl (not Meta) with a vertical turn zooms. */
export function zoomForWheel(event: WheelEvent, zoom: number): number | null {
  if (!event.ctrlKey || event.deltaY === 0) return null;
  return event.deltaY < 0 ? zoomIn(zoom) : zoomOut(zoom);
}

/**
 * Page zoom by Ctrl with plus, minus and zero and by Ctrl with the wheel, in place of the
 * web view's own. `currentZoom` is read at each input, so a burst of presses builds on the
 * latest record rather than on the last render.
 */
export function useZoomShortcuts(
  currentZoom: () => number,
  setZoom: (zoom: number) => void,
): void {
  useEffect(() => {
    const act = (event: Event, zoom: number | null) => {
      if (zoom === null || anyDialogOpen()) return;
      event.preventDefault();
      setZoom(zoom);
    };
    const onKey = (event: KeyboardEvent) =>
      act(event, zoomForKey(event, currentZoom()));
    const onWheel = (event: WheelEvent) =>
      act(event, zoomForWheel(event, currentZoom()));
    window.addEventListener("keydown", onKey);
    window.addEventListener("wheel", onWheel, {
      passive: false,
      capture: true,
    });
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("wheel", onWheel, { capture: true });
    };
  }, [currentZoom, setZoom]);
}
