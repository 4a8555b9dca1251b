import { useCallback, useRef, useState } from "react";
import type { EditorSession } from "../../editor/EditorSession";
import {
  selectionStatistics,
  textCounts,
  type SelectionStatistics,
  type TextCounts,
} from "../../editor/lines/lineModel";
import {
  extractHeadings,
  keepHeadings,
  type OutlineHeading,
} from "../../editor/outline/extractHeadings";

export interface EditorStatistics {
  counts: TextCounts;
  selection: SelectionStatistics;
  headings: readonly OutlineHeading[];
  /**
   * Runs at creation and in every debounced update: the counts and headings only
   * when the document changed, the selection values every time.
   */
  update: (session: EditorSession, documentChanged: boolean) => void;
}

const NO_COUNTS: TextCounts = { characters: 0, words: 0 };
const START: SelectionStatistics = { selectedCharacters: 0, line: 1, column: 1 };

function sameSelection(a: SelectionStatistics, b: SelectionStatistics): boolean {
  return (
    a.selectedCharacters === b.selectedCharacters &&
    a.line === b.line &&
    a.column === b.column
  );
}

/** The status bar's counts, line and column, and the outline's headings of one editor. */
export function useEditorStatistics(): EditorStatistics {
  const [counts, setCounts] = useState(NO_COUNTS);
  const [selection, setSelection] = useState(START);
  const [headings, setHeadings] = useState<readonly OutlineHeading[]>([]);

  // The document last counted: loading far runs moves the headings without an edit.
  const counted = useRef<unknown>(null);
  const update = useCallback(
    (session: EditorSession, documentChanged: boolean) => {
      const { state } = session.view;
      if (documentChanged || counted.current !== state.doc) {
        counted.current = state.doc;
        setCounts(textCounts(state.doc));
        const found = extractHeadings(state.doc);
        // Unchanged headings keep their entries; an unchanged list renders nothing.
        setHeadings((kept) => keepHeadings(kept, found));
      }
      const next = selectionStatistics(state);
      // A caret move that lands on the same line and column renders nothing.
      setSelection((kept) => (sameSelection(kept, next) ? kept : next));
    },
    [],
  );

  return { counts, selection, headings, update };
}
