// Serialises a run of top-level blocks exactly as the library's serialiser writes them
// inside a whole document.

import { Fragment, type Node, type Schema } from "@milkdown/kit/prose/model";
import {
  SerializerState,
  type RemarkParser,
  type Root,
} from "@milkdown/kit/transformer";
import type { WriteBlocks } from "./blockMemory";

export function blockWriter(schema: Schema, remark: RemarkParser): WriteBlocks {
  return (nodes) => {
    // The document node's runner would drop a trailing empty paragraph; a run in the
    // middle of a document keeps it, so the root is opened here instead.
    const state = new SerializerState(schema);
    state.openNode("root");
    state.next(Fragment.fromArray([...nodes]));
    const text = remark.stringify(state.build() as Root);
    return text.endsWith("\n") ? text.slice(0, -1) : text;
  };
}
