// Wires the block memory into an editor: the parser records each block's source before
// the first document is made, and every transaction passes origins on.

import {
  ParserReady,
  editorStateTimerCtx,
  parserCtx,
  remarkCtx,
  schemaCtx,
} from "@milkdown/kit/core";
import { createTimer, type MilkdownPlugin } from "@milkdown/kit/ctx";
import { Plugin, PluginKey, type EditorState } from "@milkdown/kit/prose/state";
import { BlockMemory } from "./blockMemory";
import { BlockStore, onlyLoads, type RunLengths } from "./blockStore";
import { blockWriter } from "./blockWriter";
import { sourceParser } from "./sourceParser";

const sourceMemoryKey = new PluginKey<BlockStore>("quorvane-source-memory");

/** The block memory of an editor's state. */
export function blockMemoryOf(state: EditorState): BlockMemory | undefined {
  return sourceMemoryKey.getState(state)?.memory;
}

/** The block store of an editor's state. */
export function blockStoreOf(state: EditorState): BlockStore | undefined {
  return sourceMemoryKey.getState(state);
}

export interface SourceMemory {
  memory: BlockMemory;
  /** Set once the parser is ready. */
  store: () => BlockStore | undefined;
  /** Markdown plug-in for the editor. */
  plugin: MilkdownPlugin;
  /** ProseMirror plug-in that tracks origins through transactions. */
  tracker: () => Plugin;
}

/**
 * `progressiveFrom`: the first text read (the file opened) from this length on opens
 * with only its first screen read, the rest in far runs.
 */
export function sourceMemory(progressiveFrom = Infinity, lengths?: RunLengths): SourceMemory {
  const memory = new BlockMemory();
  let store: BlockStore | undefined;
  let first = true;
  const ready = createTimer("QuorvaneSourceParser");
  const plugin: MilkdownPlugin = (ctx) => {
    ctx.record(ready);
    ctx.update(editorStateTimerCtx, (timers) => timers.concat(ready));
    return async () => {
      await ctx.wait(ParserReady);
      const made = new BlockStore(ctx.get(schemaCtx), ctx.get(remarkCtx), memory, lengths);
      store = made;
      const progressive = (text: string) => {
        const opening = first;
        first = false;
        return opening && text.length >= progressiveFrom ? made.open(text) : null;
      };
      ctx.set(
        parserCtx,
        sourceParser(ctx.get(schemaCtx), ctx.get(remarkCtx), memory, progressive),
      );
      ctx.done(ready);
      return () => {
        ctx.clearTimer(ready);
      };
    };
  };
  const tracker = () =>
    new Plugin({
      key: sourceMemoryKey,
      state: {
        init: () => store!,
        apply: (tr) => {
          memory.track(tr);
          // What plug-ins fill in after a load (heading ids, list labels) is never written.
          if (tr.docChanged && tr.getMeta("appendedTransaction") && onlyLoads(tr)) memory.carry(tr.before, tr.doc);
          return store!;
        },
      },
    });
  return { memory, store: () => store, plugin, tracker };
}

export { blockWriter };
