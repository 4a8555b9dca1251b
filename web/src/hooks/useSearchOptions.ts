import { useCallback, useEffect, useRef, useState } from "react";
import {
  DEFAULT_SEARCH_OPTIONS,
  normalizeSearchOptions,
  type SearchOptions,
} from "../editor/search/searchOptions";
import { nativeBridge } from "../host/bridge";
import { inHost } from "../host/shell";

export const SEARCH_RESTORE_FAILED = "Search options could not be restored: ";
export const SEARCH_SAVE_FAILED = "Search options could not be remembered: ";

const DELAY = 180;
const LONGEST_WAIT = 1000;

export interface SearchOptionsHolder {
  search: SearchOptions;
  changeSearch: (options: SearchOptions) => void;
  /** Writes the latest options now, after any write still running; rejects on failure. */
  flushSearch: () => Promise<void>;
}

/**
 * The window's one copy of the search options: loaded once from the store, and each
 * change written whole 180 ms after the last one of a burst, at the latest 1 s after
 * its first. Writes never overlap. Without the host nothing is read or written.
 */
export function useSearchOptions(
  report: (message: string) => void,
): SearchOptionsHolder {
  const [search, setSearch] = useState<SearchOptions>(() => ({
    ...DEFAULT_SEARCH_OPTIONS,
  }));
  const latest = useRef(search);
  const changed = useRef(false);
  const timers = useRef<{
    delay?: ReturnType<typeof setTimeout>;
    longest?: ReturnType<typeof setTimeout>;
  }>({});
  const pending = useRef<Promise<unknown>>(Promise.resolve());
  const reportRef = useRef(report);
  reportRef.current = report;

  const stopTimers = useCallback(() => {
    clearTimeout(timers.current.delay);
    clearTimeout(timers.current.longest);
    timers.current = {};
  }, []);

  const flushSearch = useCallback((): Promise<void> => {
    stopTimers();
    const value = latest.current;
    const write = pending.current
      .catch(() => undefined)
      .then(() => (inHost() ? nativeBridge.saveSearchSettings(value) : undefined));
    pending.current = write;
    return write;
  }, [stopTimers]);

  const flushFromTimer = useCallback(() => {
    flushSearch().catch((error: unknown) =>
      reportRef.current(`${SEARCH_SAVE_FAILED}${String(error)}`),
    );
  }, [flushSearch]);

  const changeSearch = useCallback(
    (options: SearchOptions) => {
      changed.current = true;
      latest.current = options;
      setSearch(options);
      clearTimeout(timers.current.delay);
      timers.current.delay = setTimeout(flushFromTimer, DELAY);
      timers.current.longest ??= setTimeout(flushFromTimer, LONGEST_WAIT);
    },
    [flushFromTimer],
  );

  useEffect(() => {
    let tornDown = false;
    if (inHost()) {
      nativeBridge.searchSettings().then(
        (stored) => {
          // A change made while loading is newer than the stored record.
          if (tornDown || changed.current) return;
          latest.current = normalizeSearchOptions(stored);
          setSearch(latest.current);
        },
        (error: unknown) => {
          if (!tornDown)
            reportRef.current(`${SEARCH_RESTORE_FAILED}${String(error)}`);
        },
      );
    }
    return () => {
      tornDown = true;
      stopTimers();
    };
  }, [stopTimers]);

  return { search, changeSearch, flushSearch };
}
