// What the right-click menu of a marked word shows, and what its entries do.

import type { SpellingMark } from "./spellingMarks";

export interface SpellingMenuState {
  issue: SpellingMark;
  x: number;
  y: number;
  suggestions: string[];
  loading: boolean;
  error: string;
}

export interface SpellingMenuProps {
  state: SpellingMenuState;
  /** "Add to personal dictionary" is refused (dictionary full or word too long). */
  cannotAdd: boolean;
  /** What "Spellcheck this document" shows: the override, else the global switch. */
  checked: boolean;
  hasOverride: boolean;
  choose: (text: string, remember: boolean) => void;
  ignore: () => void;
  addToDictionary: () => void;
  toggleDocument: () => void;
  useGlobal: () => void;
}
