// What this editor adds to the package's Markdown: front matter, links without text,
// and serialiser handlers that write what reads back as the same content.

import { remarkStringifyOptionsCtx, type Editor } from "@milkdown/kit/core";
import { linkSchema } from "@milkdown/kit/preset/commonmark";
import { emptyLinkNode } from "./emptyLink";
import { frontMatterHandlers, frontMatterNode } from "./frontMatter";
import { serializerMends } from "./serializerMends";

// Marks open in priority order, lowest outermost. A link opened inside emphasis would be
// closed and reopened where the emphasis ends, making "[*foo* bar][]" two links.
const LINK_PRIORITY = 40;

export function useMarkdownSyntax(editor: Editor): void {
  editor.config((ctx) => {
    ctx.update(remarkStringifyOptionsCtx, (previous) => ({
      ...previous,
      handlers: {
        ...previous.handlers,
        ...serializerMends,
        ...frontMatterHandlers,
      },
    }));
  });
  editor
    .use(frontMatterNode)
    .use(emptyLinkNode)
    .use(
      linkSchema.extendSchema((previous) => (ctx) => ({
        ...previous(ctx),
        priority: LINK_PRIORITY,
      })),
    );
}
