import { PluginKey } from "@milkdown/kit/prose/state";
import type { DecorationSet } from "@milkdown/kit/prose/view";
import type { Appearance } from "../../appearance/normalizeAppearance";

/** The plug-in's state: one underline per mark, each with its word and replacement. */
export const spellingPluginKey = new PluginKey<DecorationSet>(
  "quorvane-spelling",
);

export interface MarkSpec {
  word: string;
  replacement: string | null;
}

export interface SpellingOptions extends Appearance {
  /** In the host, and on for this document (its override, else `spellcheck`). */
  enabled: boolean;
  /** The tab is the active one and the window is not busy. */
  active: boolean;
  /** This document's "Ignore in this document" words. */
  ignored: readonly string[];
}
