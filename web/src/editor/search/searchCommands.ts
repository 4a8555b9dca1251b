// The find and replace operations on an editor state. Each returns the feedback text;
// with `dispatch` it also applies its transaction.

import { closeHistory } from "@milkdown/kit/prose/history";
import type { Mark, Node } from "@milkdown/kit/prose/model";
import {
  TextSelection,
  type EditorState,
  type Transaction,
} from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { blockStoreOf } from "../source/sourceMemory";
import { findMatches, inFarRun, NO_RESULTS, stepToMatch, type Match } from "./findMatches";
import type { SearchOptions } from "./searchOptions";

export type Dispatch = (tr: Transaction) => void;

/** Selects the next (or previous) match from the selection. */
export function findStep(
  state: EditorState,
  options: SearchOptions,
  forwards: boolean,
  dispatch?: Dispatch,
): string {
  const step = stepToMatch(
    findMatches(state.doc, options),
    state.selection,
    forwards,
    options.wrap,
  );
  if (step.match !== null && dispatch) {
    const tr = state.tr;
    let { match, feedback } = step;
    // A match in a far run: the run's blocks are loaded (no undo step) and the step taken
    // again among them.
    if (inFarRun(state.doc, match) && blockStoreOf(state)?.load(tr, match.from, match.to)) {
      const selection = { from: tr.mapping.map(state.selection.from), to: tr.mapping.map(state.selection.to) };
      const again = stepToMatch(findMatches(tr.doc, options), selection, forwards, options.wrap);
      if (again.match !== null) ({ match, feedback } = again);
    }
    dispatch(tr.setSelection(TextSelection.create(tr.doc, match!.from, match!.to)).scrollIntoView());
    return feedback;
  }
  return step.feedback;
}

/**
 * Loads the far runs that a step (or, with "all", a replace of every match) would go
 * into, in a transaction of their own that is no undo step; so that the operation after
 * it edits real blocks.
 */
export function loadSearchTargets(
  view: EditorView,
  options: SearchOptions,
  kind: "all" | "forwards" | "backwards",
): void {
  const store = blockStoreOf(view.state);
  if (!store?.progressive || options.query === "") return;
  for (;;) {
    const { state } = view;
    const matches = findMatches(state.doc, options);
    let targets: Match[];
    if (kind === "all") targets = matches.filter((match) => inFarRun(state.doc, match));
    else {
      const { match } = stepToMatch(matches, state.selection, kind === "forwards", options.wrap);
      targets = match !== null && inFarRun(state.doc, match) ? [match] : [];
    }
    if (targets.length === 0) return;
    const tr = state.tr;
    // Last first, so that the earlier positions stay valid.
    for (const target of [...targets].reverse()) store.load(tr, target.from, target.to);
    view.dispatch(tr);
  }
}

// Only the marks that every text node of the range carries.
function marksAcross(doc: Node, match: Match): readonly Mark[] {
  let shared: readonly Mark[] | null = null;
  doc.nodesBetween(match.from, match.to, (node) => {
    if (!node.isText) return true;
    shared =
      shared === null
        ? node.marks
        : shared.filter((mark) => mark.isInSet(node.marks));
    return false;
  });
  return shared ?? [];
}

function replaceRange(tr: Transaction, match: Match, replacement: string): void {
  if (replacement === "") {
    tr.delete(match.from, match.to);
    return;
  }
  const marks = marksAcross(tr.doc, match);
  tr.replaceWith(
    match.from,
    match.to,
    tr.doc.type.schema.text(replacement, marks),
  );
}

function plural(count: number): string {
  return `Replaced ${count} ${count === 1 ? "match" : "matches"}`;
}

/**
 * Replaces the selected match, or the next one when the selection is not exactly a
 * match, in an undo step of its own; then selects the match after it.
 */
export function replaceMatch(
  state: EditorState,
  options: SearchOptions,
  dispatch?: Dispatch,
): string {
  const matches = findMatches(state.doc, options);
  const { from, to } = state.selection;
  let target = matches.find((match) => match.from === from && match.to === to);
  if (target === undefined) {
    const step = stepToMatch(matches, state.selection, true, options.wrap);
    if (step.match === null) return step.feedback;
    target = step.match;
  }
  if (dispatch) {
    const tr = closeHistory(state.tr);
    replaceRange(tr, target, options.replacement);
    const cursor = target.from + options.replacement.length;
    tr.setSelection(TextSelection.create(tr.doc, cursor));
    const next = stepToMatch(
      findMatches(tr.doc, options),
      { from: cursor, to: cursor },
      true,
      options.wrap,
    ).match;
    if (next !== null && !inFarRun(tr.doc, next)) {
      tr.setSelection(TextSelection.create(tr.doc, next.from, next.to));
    }
    dispatch(tr.scrollIntoView());
  }
  return plural(1);
}

/** Replaces every match in one transaction, which is one undo step. */
export function replaceAllMatches(
  state: EditorState,
  options: SearchOptions,
  dispatch?: Dispatch,
): string {
  let matches = findMatches(state.doc, options);
  if (matches.length === 0) return NO_RESULTS;
  if (dispatch) {
    const tr = closeHistory(state.tr);
    // Far runs left unloaded are loaded in the same step (the search pane loads them in
    // a step of their own first).
    if (matches.some((match) => inFarRun(state.doc, match)) && blockStoreOf(state)?.loadAll(tr)) {
      tr.setMeta("addToHistory", true);
      matches = findMatches(tr.doc, options);
    }
    // Last first, so that the earlier positions stay valid.
    for (const match of [...matches].reverse()) {
      replaceRange(tr, match, options.replacement);
    }
    dispatch(tr.scrollIntoView());
  }
  return plural(matches.length);
}
