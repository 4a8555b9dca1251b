import { useEffect, useRef, type KeyboardEvent } from "react";
import type { SearchOptions } from "../../editor/search/searchOptions";

export interface SearchPanelProps {
  options: SearchOptions;
  onOptionsChange: (options: SearchOptions) => void;
  replaceMode: boolean;
  /** The number of highlighted matches. */
  count: number;
  feedback: string;
  /** Each new value focuses the find field and selects its text. */
  focusRequest: number;
  findNext: () => void;
  findPrevious: () => void;
  replace: () => void;
  replaceAll: () => void;
  close: () => void;
}

export function searchStatus(
  options: SearchOptions,
  count: number,
  feedback: string,
): string {
  if (feedback !== "") return feedback;
  if (options.query === "") return "Enter text to find";
  if (count === 0) return "No results";
  return `${count} ${count === 1 ? "match" : "matches"}`;
}

export function SearchPanel({
  options,
  onOptionsChange,
  replaceMode,
  count,
  feedback,
  focusRequest,
  findNext,
  findPrevious,
  replace,
  replaceAll,
  close,
}: SearchPanelProps) {
  const findField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      findField.current?.focus();
      findField.current?.select();
    });
    return () => cancelAnimationFrame(frame);
  }, [focusRequest]);

  const change = (patch: Partial<SearchOptions>) =>
    onOptionsChange({ ...options, ...patch });

  const findKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      if (event.shiftKey) findPrevious();
      else findNext();
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    }
  };

  const option = (key: "matchCase" | "wholeWord" | "wrap", text: string) => (
    <label>
      <input
        type="checkbox"
        checked={options[key]}
        onChange={(event) => change({ [key]: event.target.checked })}
      />
      {text}
    </label>
  );

  return (
    <div className="search-panel" role="search" aria-label="Find and replace">
      <div className="search-row">
        <input
          ref={findField}
          aria-label="Find text"
          placeholder="Find"
          value={options.query}
          onChange={(event) => change({ query: event.target.value })}
          onKeyDown={findKey}
        />
        <button
          type="button"
          aria-label="Previous match"
          title="Previous match (Shift+F3)"
          onClick={findPrevious}
        >
          ↑
        </button>
        <button
          type="button"
          aria-label="Next match"
          title="Next match (F3)"
          onClick={findNext}
        >
          ↓
        </button>
        <button type="button" aria-label="Close search" onClick={close}>
          ×
        </button>
      </div>
      {replaceMode && (
        <div className="search-row">
          <input
            aria-label="Replace with"
            placeholder="Replace with"
            value={options.replacement}
            onChange={(event) => change({ replacement: event.target.value })}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              event.preventDefault();
              replace();
            }}
          />
          <button type="button" disabled={count === 0} onClick={replace}>
            Replace
          </button>
          <button type="button" disabled={count === 0} onClick={replaceAll}>
            Replace All
          </button>
        </div>
      )}
      <div className="search-options">
        {option("matchCase", "Match case")}
        {option("wholeWord", "Whole word")}
        {option("wrap", "Wrap around")}
        <span role="status" aria-live="polite">
          {searchStatus(options, count, feedback)}
        </span>
      </div>
    </div>
  );
}
