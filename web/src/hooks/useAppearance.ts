import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import {
  normalizeAppearance,
  type Appearance,
} from "../appearance/normalizeAppearance";
import { nativeBridge } from "../host/bridge";
import { inHost, listen } from "../host/shell";
import { useAppearanceTheme } from "./useAppearanceTheme";
import { useZoomShortcuts } from "./useZoomShortcuts";

export type AppearancePatch = Partial<Appearance>;

export const APPEARANCE_EVENT = "quorvane-appearance";
export const RESTORE_FAILED = "Preferences could not be restored: ";
export const SAVE_FAILED = "Preferences could not be remembered: ";

export interface AppearanceHolder {
  appearance: Appearance;
  changeAppearance: (patch: AppearancePatch) => void;
  /** Settles once every save queued so far has finished; never rejects. */
  flushAppearance: () => Promise<void>;
}

/**
 * The page's one copy of the preferences. Saves run one after another; only the answer
 * to the last save of a burst is applied, and events from other windows are ignored
 * while a save of this page is unfinished, so a stale record never overwrites a newer
 * local change.
 */
export function useAppearance(
  report: (failure: unknown) => void,
): AppearanceHolder {
  const [appearance, setAppearance] = useState(() =>
    normalizeAppearance(undefined),
  );
  const latest = useRef(appearance);
  const unfinished = useRef(0);
  const chain = useRef<Promise<void>>(Promise.resolve());
  const mounted = useRef(true);
  const reportRef = useRef(report);
  useLayoutEffect(() => {
    reportRef.current = report;
  }, [report]);

  const makeCurrent = useCallback((record: Appearance) => {
    if (!mounted.current) return;
    latest.current = record;
    setAppearance(record);
  }, []);

  useEffect(() => {
    mounted.current = true;
    let tornDown = false;
    let unlisten: (() => void) | undefined;
    const acceptStored = (value: unknown) => {
      if (!tornDown && unfinished.current === 0)
        makeCurrent(normalizeAppearance(value));
    };
    void (async () => {
      try {
        if (inHost()) {
          const stop = await listen(APPEARANCE_EVENT, (event) =>
            acceptStored(event.payload),
          );
          if (tornDown) {
            stop();
            return;
          }
          unlisten = stop;
        }
        acceptStored(await nativeBridge.appearance());
      } catch (error) {
        if (!tornDown) reportRef.current(`${RESTORE_FAILED}${String(error)}`);
      }
    })();
    return () => {
      tornDown = true;
      mounted.current = false;
      unlisten?.();
    };
  }, [makeCurrent]);

  const changeAppearance = useCallback(
    (patch: AppearancePatch) => {
      makeCurrent(normalizeAppearance({ ...latest.current, ...patch }));
      unfinished.current += 1;
      chain.current = chain.current.then(async () => {
        try {
          const stored = await nativeBridge.saveAppearance(patch);
          if (unfinished.current === 1)
            makeCurrent(normalizeAppearance(stored));
        } catch (error) {
          reportRef.current(`${SAVE_FAILED}${String(error)}`);
        } finally {
          unfinished.current -= 1;
        }
      });
    },
    [makeCurrent],
  );

  const flushAppearance = useCallback(() => chain.current, []);

  useAppearanceTheme(appearance.theme, reportRef);

  const currentZoom = useCallback(() => latest.current.zoom, []);
  const setZoom = useCallback(
    (zoom: number) => changeAppearance({ zoom }),
    [changeAppearance],
  );
  useZoomShortcuts(currentZoom, setZoom);

  return { appearance, changeAppearance, flushAppearance };
}
