import type { MarkType, Node } from "@milkdown/kit/prose/model";
import type { EditorState } from "@milkdown/kit/prose/state";

/** What the toolbar shows as pressed. */
export interface FormattingState {
  bold: boolean;
  italic: boolean;
  strike: boolean;
  link: boolean;
  code: boolean;
  list: boolean;
  ordered: boolean;
  /** 1–6: every selected text block is a heading of that level; 0: none is; −1: mixed or none. */
  heading: number;
}

export const EMPTY_FORMATTING: FormattingState = {
  bold: false,
  italic: false,
  strike: false,
  link: false,
  code: false,
  list: false,
  ordered: false,
  heading: -1,
};

function markActive(state: EditorState, name: string): boolean {
  const type: MarkType | undefined = state.schema.marks[name];
  if (type === undefined) return false;
  const { from, to, empty, $from } = state.selection;
  if (empty)
    return type.isInSet(state.storedMarks ?? $from.marks()) !== undefined;
  if (state.storedMarks !== null && type.isInSet(state.storedMarks))
    return true;
  return state.doc.rangeHasMark(from, to, type);
}

function nodeInSelection(state: EditorState, name: string): boolean {
  const { from, to, $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    if ($from.node(depth).type.name === name) return true;
  }
  let found = false;
  state.doc.nodesBetween(from, to, (node) => {
    if (found) return false;
    if (node.type.name === name) found = true;
    return !found;
  });
  return found;
}

function headingLevel(state: EditorState): number {
  const { from, to } = state.selection;
  const levels = new Set<number>();
  state.doc.nodesBetween(from, to, (node: Node) => {
    if (!node.isTextblock) return true;
    levels.add(node.type.name === "heading" ? Number(node.attrs.level) : 0);
    return false;
  });
  if (levels.size !== 1) return -1;
  return [...levels][0] ?? -1;
}

export function formattingState(state: EditorState): FormattingState {
  return {
    bold: markActive(state, "strong"),
    italic: markActive(state, "emphasis"),
    strike: markActive(state, "strike_through"),
    link: markActive(state, "link"),
    code: nodeInSelection(state, "code_block"),
    list: nodeInSelection(state, "bullet_list"),
    ordered: nodeInSelection(state, "ordered_list"),
    heading: headingLevel(state),
  };
}

export function sameFormatting(
  a: FormattingState,
  b: FormattingState,
): boolean {
  return (Object.keys(a) as (keyof FormattingState)[]).every(
    (key) => a[key] === b[key],
  );
}

export function selectionInTable(state: EditorState): boolean {
  const { $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    if ($from.node(depth).type.name === "table") return true;
  }
  return false;
}
