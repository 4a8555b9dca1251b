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
import { blockWriter } from "./blockWriter";
import { sourceParser } from "./sourceParser";

const sourceMemoryKey = new PluginKey<BlockMemory>("quorvane-source-memory");

/** The block memory of an editor's state. */
export function blockMemoryOf(state: EditorState): BlockMemory | undefined {
  return sourceMemoryKey.getState(state);
}

export interface SourceMemory {
  memory: BlockMemory;
  /** Markdown plug-in for the editor. */
  plugin: MilkdownPlugin;
  /** ProseMirror plug-in that tracks origins through transactions. */
  tracker: () => Plugin;
}

export function sourceMemory(): SourceMemory {
  const memory = new BlockMemory();
  const ready = createTimer("QuorvaneSourceParser");
  const plugin: MilkdownPlugin = (ctx) => {
    ctx.record(ready);
    ctx.update(editorStateTimerCtx, (timers) => timers.concat(ready));
    return async () => {
      await ctx.wait(ParserReady);
      ctx.set(
        parserCtx,
        sourceParser(ctx.get(schemaCtx), ctx.get(remarkCtx), memory),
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
        init: () => memory,
        apply: (tr) => {
          memory.track(tr);
          return memory;
        },
      },
    });
  return { memory, plugin, tracker };
}

export { blockWriter };
