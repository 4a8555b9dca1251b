// Start-up marks for the bench: the host offers the handler only when it was asked to
// trace, so a user's page makes one property check per mark and sends nothing.

interface TraceHandler {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { quorvaneTrace?: TraceHandler } };
  }
}

/**
 * Sends `name` with a time on the page's wall clock (now, by default), which the host
 * maps onto its own clock.
 */
export function markStartup(
  name: string,
  at: number = performance.timeOrigin + performance.now(),
): void {
  const handler =
    typeof window === "undefined"
      ? undefined
      : window.webkit?.messageHandlers?.quorvaneTrace;
  handler?.postMessage(`${name} ${at}`);
}

/** Sends `name` once the frame after this one has been drawn. */
export function markStartupAfterFrame(name: string): void {
  if (window.webkit?.messageHandlers?.quorvaneTrace === undefined) return;
  requestAnimationFrame(() => setTimeout(() => markStartup(name), 0));
}
