import { useEffect, useState } from "react";
import { currentWindow, inHost, type Unlisten } from "../../host/shell";

export const SNAP_CLICK = "kesti-frame://snap/click";
export const SNAP_ENTER = "kesti-frame://snap/mouseenter";
export const SNAP_LEAVE = "kesti-frame://snap/mouseleave";

export interface WindowControlsProps {
  report: (failure: unknown) => void;
}

// Subscriptions that may resolve after unmount are dropped as soon as they arrive.
function collect(
  subscriptions: Promise<Unlisten>[],
  report: (failure: unknown) => void,
): () => void {
  let active = true;
  const unlisteners: Unlisten[] = [];
  for (const subscription of subscriptions) {
    subscription.then(
      (unlisten) => (active ? unlisteners.push(unlisten) : unlisten()),
      (failure: unknown) => active && report(failure),
    );
  }
  return () => {
    active = false;
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };
}

/** The window's minimise, maximise or restore, and close buttons at the end of the tab strip. */
export function WindowControls({ report }: WindowControlsProps) {
  const host = inHost();
  const [maximized, setMaximized] = useState(false);
  const [snapHovered, setSnapHovered] = useState(false);

  useEffect(() => {
    if (!host) return;
    const own = currentWindow();
    let mounted = true;
    const refresh = () =>
      own.isMaximized().then(
        (value) => mounted && setMaximized(value === true),
        (failure: unknown) => mounted && report(failure),
      );
    void refresh();
    const stop = collect([own.onResized(() => void refresh())], report);
    return () => {
      mounted = false;
      stop();
    };
  }, [host, report]);

  useEffect(() => {
    if (!host) return;
    const own = currentWindow();
    return collect(
      [
        own.listen(SNAP_CLICK, () => {
          own.toggleMaximize().catch(report);
        }),
        own.listen(SNAP_ENTER, () => setSnapHovered(true)),
        own.listen(SNAP_LEAVE, () => setSnapHovered(false)),
      ],
      report,
    );
  }, [host, report]);

  const act = (action: () => Promise<void>) => () => {
    action().catch(report);
  };
  const own = host ? currentWindow() : null;

  return (
    <div
      id="frame-tb-quorvane-controls"
      className="window-controls"
      aria-label="Window controls"
    >
      <button
        type="button"
        aria-label="Minimize window"
        title="Minimize"
        disabled={!own}
        onClick={own ? act(() => own.minimize()) : undefined}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d="M3 8.5h10" />
        </svg>
      </button>
      <button
        type="button"
        aria-label={maximized ? "Restore window" : "Maximize window"}
        className={snapHovered ? "snap-hovered" : undefined}
        disabled={!own}
        onClick={own ? act(() => own.toggleMaximize()) : undefined}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          {maximized ? (
            <>
              <path d="M5.5 5.5v-2h7v7h-2" />
              <path d="M3.5 5.5h7v7h-7z" />
            </>
          ) : (
            <path d="M3.5 3.5h9v9h-9z" />
          )}
        </svg>
      </button>
      <button
        type="button"
        className="window-close"
        aria-label="Close window"
        title="Close"
        disabled={!own}
        onClick={own ? act(() => own.close()) : undefined}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d="m3.5 3.5 9 9m0-9-9 9" />
        </svg>
      </button>
    </div>
  );
}
