import { closeHistory } from "@milkdown/kit/prose/history";
import type { Command } from "@milkdown/kit/prose/state";
import { convertToParagraphs } from "./paragraphConversion";

const CLEARED_MARKS = [
  "strong",
  "emphasis",
  "strike_through",
  "inlineCode",
  "link",
];

/**
 * With an empty selection only the stored marks go (typing continues unformatted);
 * otherwise the blocks become paragraphs and the inline marks are removed.
 */
export const clearFormatting: Command = (state, dispatch) => {
  if (!dispatch) return true;
  const { selection, schema } = state;
  const tr = state.tr;
  if (selection.empty) {
    dispatch(tr.setStoredMarks([]));
    return true;
  }
  convertToParagraphs(tr, selection.from, selection.to);
  const from = tr.mapping.map(selection.from, -1);
  const to = tr.mapping.map(selection.to, 1);
  for (const name of CLEARED_MARKS) {
    const type = schema.marks[name];
    if (type !== undefined) tr.removeMark(from, to, type);
  }
  tr.setStoredMarks([]);
  dispatch(closeHistory(tr).scrollIntoView());
  return true;
};
