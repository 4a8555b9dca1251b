import type { Node, ResolvedPos } from "@milkdown/kit/prose/model";
import { closeHistory } from "@milkdown/kit/prose/history";
import {
  TextSelection,
  type Command,
  type EditorState,
} from "@milkdown/kit/prose/state";
import { isHardBreak } from "../text/blockText";
import { convertToParagraphs } from "./paragraphConversion";

export const CODE_BLOCK_IN_CELLS_MESSAGE =
  "Select text within one table cell to create a code block.";

function cellPos($pos: ResolvedPos): number | null {
  for (let depth = $pos.depth; depth > 0; depth--) {
    const name = $pos.node(depth).type.name;
    if (name === "table_cell" || name === "table_header")
      return $pos.before(depth);
  }
  return null;
}

function inTable($pos: ResolvedPos): boolean {
  for (let depth = $pos.depth; depth > 0; depth--) {
    if ($pos.node(depth).type.name === "table") return true;
  }
  return false;
}

function touchesTable(state: EditorState): boolean {
  const { $from, $to, from, to } = state.selection;
  if (inTable($from) || inTable($to)) return true;
  let found = false;
  state.doc.nodesBetween(from, to, (node) => {
    if (node.type.name === "table") found = true;
    return !found;
  });
  return found;
}

// A selection that ends at the very start of a block leaves that block out.
function effectiveEnd(doc: Node, from: number, to: number): number {
  if (from === to) return to;
  const $to = doc.resolve(to);
  return $to.parent.isTextblock && $to.parentOffset === 0 ? to - 1 : to;
}

interface Block {
  node: Node;
  pos: number;
}

function textblocks(doc: Node, from: number, to: number): Block[] {
  const blocks: Block[] = [];
  doc.nodesBetween(from, Math.max(from, to), (node, pos) => {
    if (!node.isTextblock) return true;
    blocks.push({ node, pos });
    return false;
  });
  return blocks;
}

function codeText(block: Node): string {
  let text = "";
  block.forEach((child) => {
    if (child.isText) text += child.text ?? "";
    else if (isHardBreak(child)) text += "\n";
  });
  return text;
}

/**
 * Code blocks in the selection become paragraphs; otherwise the selected blocks become
 * one code block. `alert` receives the refusal for a selection across table cells.
 */
export function toggleCodeBlock(alert: (message: string) => void): Command {
  return (state, dispatch) => {
    const codeBlock = state.schema.nodes.code_block;
    if (codeBlock === undefined) return false;
    const { from, to, $from, $to } = state.selection;
    if (touchesTable(state)) {
      const start = cellPos($from);
      if (start === null || start !== cellPos($to)) {
        if (dispatch) alert(CODE_BLOCK_IN_CELLS_MESSAGE);
        return false;
      }
    }
    const end = effectiveEnd(state.doc, from, to);
    const selected = textblocks(state.doc, from, end);
    const tr = state.tr;
    if (
      selected.length > 0 &&
      selected.every((block) => block.node.type === codeBlock)
    ) {
      if (dispatch) {
        convertToParagraphs(tr, from, end);
        dispatch(closeHistory(tr).scrollIntoView());
      }
      return true;
    }
    const language =
      $from.parent.type === codeBlock
        ? String($from.parent.attrs.language ?? "")
        : "";
    convertToParagraphs(tr, from, end);
    const blocks = textblocks(
      tr.doc,
      tr.mapping.map(from),
      tr.mapping.map(end),
    );
    const first = blocks[0];
    const last = blocks[blocks.length - 1];
    if (first === undefined || last === undefined) return false;
    const text = blocks.map((block) => codeText(block.node)).join("\n");
    const replacement = codeBlock.create(
      { language },
      text === "" ? null : state.schema.text(text),
    );
    const start = first.pos;
    const stop = last.pos + last.node.nodeSize;
    const $start = tr.doc.resolve(start);
    const $stop = tr.doc.resolve(stop);
    // The library's fitting would drop a code block that its place cannot hold (a
    // table cell holds one paragraph) and the cell's text with it: change nothing.
    if (
      !$start.sameParent($stop) ||
      !$start.parent.canReplaceWith($start.index(), $stop.index(), codeBlock)
    ) {
      return false;
    }
    if (dispatch) {
      tr.replaceWith(start, stop, replacement);
      tr.setSelection(
        TextSelection.create(tr.doc, start + 1, start + 1 + text.length),
      );
      dispatch(closeHistory(tr).scrollIntoView());
    }
    return true;
  };
}
