// The editor's own parser and serialisers, taken from a fixture session.

import type { Crepe } from "../crepe";
import { parserCtx, remarkCtx, schemaCtx, serializerCtx } from "@milkdown/kit/core";
import type { Node } from "@milkdown/kit/prose/model";
import type { RemarkParser } from "@milkdown/kit/transformer";
import type { EditorSession } from "../EditorSession";
import type { BlockMemory, WriteBlocks } from "../source/blockMemory";
import { blockWriter } from "../source/blockWriter";
import { blockMemoryOf } from "../source/sourceMemory";

export interface MarkdownTools {
  /** Parses as the editor does, remembering block sources in `memory`. */
  parse: (text: string) => Node;
  /** The package's whole-document serialiser. */
  serializeWhole: (doc: Node) => string;
  write: WriteBlocks;
  memory: BlockMemory;
  /** The editor's Markdown reader and its plug-ins. */
  remark: RemarkParser;
}

export function markdownTools(session: EditorSession): MarkdownTools {
  const { ctx } = (session as unknown as { crepe: Crepe }).crepe.editor;
  return {
    parse: ctx.get(parserCtx),
    serializeWhole: ctx.get(serializerCtx),
    write: blockWriter(ctx.get(schemaCtx), ctx.get(remarkCtx)),
    memory: blockMemoryOf(session.view.state)!,
    remark: ctx.get(remarkCtx),
  };
}
