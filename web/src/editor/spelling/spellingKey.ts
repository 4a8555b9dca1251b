import { PluginKey } from "@milkdown/kit/prose/state";
import type { DecorationSet } from "@milkdown/kit/prose/view";

/** The plug-in's state: one underline per mark, each with its word and replacement. */
export const spellingPluginKey = new PluginKey<DecorationSet>(
  "quorvane-spelling",
);

export interface MarkSpec {
  word: string;
  replacement: string | null;
}
