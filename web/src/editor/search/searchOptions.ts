import { isPlainObject } from "../../appearance/text";

/** The window's find-and-replace options, shared by all of its tabs. */
export interface SearchOptions {
  query: string;
  replacement: string;
  matchCase: boolean;
  wholeWord: boolean;
  wrap: boolean;
}

export const DEFAULT_SEARCH_OPTIONS: Readonly<SearchOptions> = {
  query: "",
  replacement: "",
  matchCase: false,
  wholeWord: false,
  wrap: true,
};

/** Any stored or received value to a full record; unknown keys are dropped. */
export function normalizeSearchOptions(value: unknown): SearchOptions {
  const source = isPlainObject(value) ? value : {};
  return {
    query: typeof source.query === "string" ? source.query : "",
    replacement:
      typeof source.replacement === "string" ? source.replacement : "",
    matchCase: source.matchCase === true,
    wholeWord: source.wholeWord === true,
    wrap: typeof source.wrap === "boolean" ? source.wrap : true,
  };
}
