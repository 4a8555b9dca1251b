import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Node } from "@milkdown/kit/prose/model";
import type { Plugin } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { SearchPanelProps } from "./SearchPanel";
import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { selectionText } from "../../editor/textBlocks";
import {
  findStep,
  loadSearchTargets,
  replaceAllMatches,
  replaceMatch,
} from "../../editor/search/searchCommands";
import { withoutCodeBlockFocus } from "../../editor/nodeViews/codeBlockSearch";
import { refreshSearch, searchHighlight } from "../../editor/search/searchHighlight";
import { revealSelection } from "../../editor/revealSelection";
import type { SearchOptions } from "../../editor/search/searchOptions";

export interface SearchPaneInput {
  /** The editor's view once it exists. */
  view: () => EditorView | null;
  search: SearchOptions;
  onSearchChange: (options: SearchOptions) => void;
  focusEditor: () => void;
}

export interface SearchPane {
  open: boolean;
  /** The highlighting plug-in, to be added to the editor once. */
  plugin: () => Plugin;
  /** Ctrl+F / "Find…" (false) and Ctrl+H / "Replace…" (true). */
  openPane: (replace: boolean) => void;
  close: () => void;
  /** `show` (F3, Shift+F3) also opens the pane in the mode it had last. */
  findNext: (show?: boolean) => void;
  findPrevious: (show?: boolean) => void;
  replace: () => void;
  replaceAll: () => void;
  /**
   * The debounced update calls this after a document change; the change that a
   * replace made itself leaves the replace's feedback standing.
   */
  clearFeedback: (doc: Node) => void;
  /** For `SearchPanel`, rendered while `open`. */
  panel: SearchPanelProps;
}

/** One editor's search pane: open state, mode, count and feedback. */
export function useSearchPane({
  view,
  search,
  onSearchChange,
  focusEditor,
}: SearchPaneInput): SearchPane {
  const [open, setOpen] = useState(false);
  const [replaceMode, setReplaceMode] = useState(false);
  const [count, setCount] = useState(0);
  const [feedback, setFeedback] = useState("");
  const [focusRequest, setFocusRequest] = useState(0);
  // The document as the last command left it, the one its feedback speaks of.
  const feedbackDoc = useRef<Node | null>(null);
  // The plug-in reads these on every transaction, so they must never lag a render.
  const current = useRef({ open, options: search });
  current.current = { open, options: search };
  const latest = useRef({ view, onSearchChange, focusEditor });
  latest.current = { view, onSearchChange, focusEditor };

  useEffect(() => {
    const editor = latest.current.view();
    if (editor !== null) editor.dispatch(refreshSearch(editor.state.tr));
  }, [open, search]);

  useEffect(() => setFeedback(""), [search]);

  const plugin = useCallback(
    () => searchHighlight({ current: () => current.current, onCount: setCount }),
    [],
  );

  const openPane = useCallback((replace: boolean) => {
    closeOpenMenus();
    const editor = latest.current.view();
    if (editor !== null && !editor.state.selection.empty) {
      latest.current.onSearchChange({
        ...current.current.options,
        query: selectionText(editor.state),
      });
    }
    setReplaceMode(replace);
    setOpen(true);
    setFeedback("");
    setFocusRequest((request) => request + 1);
  }, []);

  const close = useCallback(() => {
    setOpen(false);
    setFeedback("");
    latest.current.focusEditor();
  }, []);

  const run = useCallback(
    (
      operation: (
        state: EditorView["state"],
        options: SearchOptions,
        dispatch: EditorView["dispatch"],
      ) => string,
      kind: "all" | "forwards" | "backwards" = "forwards",
    ) => {
      const editor = latest.current.view();
      if (editor === null) return;
      // Typing goes where the focus is: never left in a code block the step moves away from.
      const active = editor.dom.ownerDocument.activeElement;
      const inCodeBlock = active !== editor.dom && editor.dom.contains(active);
      if (inCodeBlock) editor.focus();
      // Far runs the operation goes into are loaded first, in a step that is no edit.
      loadSearchTargets(
        editor,
        current.current.options,
        kind,
      );
      setFeedback(
        withoutCodeBlockFocus(() =>
          operation(editor.state, current.current.options, editor.dispatch),
        ),
      );
      feedbackDoc.current = editor.state.doc;
      if (!editor.hasFocus()) revealSelection(editor);
      // A match selected inside a code block is drawn by its own editor, which keeps
      // no focus: the keys go to the find field, not to a stale place in the document.
      const { $from } = editor.state.selection;
      if ($from.parent.type.spec.code && editor.dom.contains(editor.dom.ownerDocument.activeElement)) {
        setOpen(true);
        setFocusRequest((request) => request + 1);
      }
    },
    [],
  );

  const find = useCallback(
    (forwards: boolean, show: boolean) => {
      if (show) setOpen(true);
      run(
        (state, options, dispatch) => findStep(state, options, forwards, dispatch),
        forwards ? "forwards" : "backwards",
      );
    },
    [run],
  );

  const findNext = useCallback((show = false) => find(true, show), [find]);
  const findPrevious = useCallback((show = false) => find(false, show), [find]);
  const replace = useCallback(() => run(replaceMatch), [run]);
  const replaceAll = useCallback(() => run(replaceAllMatches, "all"), [run]);
  const clearFeedback = useCallback((doc: Node) => {
    if (doc !== feedbackDoc.current) setFeedback("");
  }, []);

  const panel = useMemo<SearchPanelProps>(
    () => ({
      options: search,
      onOptionsChange: onSearchChange,
      replaceMode,
      count,
      feedback,
      focusRequest,
      findNext: () => findNext(),
      findPrevious: () => findPrevious(),
      replace,
      replaceAll,
      close,
    }),
    [
      search,
      onSearchChange,
      replaceMode,
      count,
      feedback,
      focusRequest,
      findNext,
      findPrevious,
      replace,
      replaceAll,
      close,
    ],
  );

  return {
    open,
    plugin,
    openPane,
    close,
    findNext,
    findPrevious,
    replace,
    replaceAll,
    clearFeedback,
    panel,
  };
}
