// What this editor adds to the package's Markdown: front matter, links without text,
// nested emphasis, definitions inside containers, code info strings, and serialiser
// handlers that write what reads back as the same content.

import type { Root } from "mdast";
import { remarkCtx, remarkStringifyOptionsCtx, type Editor } from "@milkdown/kit/core";
import { bulletListSchema, codeBlockSchema, linkSchema } from "@milkdown/kit/preset/commonmark";
import { $remark } from "@milkdown/kit/utils";
import { withCodeMeta } from "./codeInfo";
import { listWithBullet, withListBullets } from "./listBullets";
import { emptyLinkNode } from "./emptyLink";
import { keepEscapedAddresses } from "./escapedAddresses";
import { definitionNode } from "./nestedDefinitions";
import {
  bareLinkHandler,
  checkedBareLinks,
  withBareLinks,
  type WriterExtension,
} from "./literalLinks";
import { frontMatterHandlers, frontMatterNode } from "./frontMatter";
import { nestedMarkHandlers, nestedMarkSchemas, withOrderedMarks } from "./nestedMarks";
import { serializerMends } from "./serializerMends";

/** The reader with the mend after each parse. */
export const escapedAddresses = $remark("escapedAddresses", () => function (this: { parser?: unknown }) {
  const parse = this.parser as ((document: string, file: unknown) => Root) | undefined;
  if (parse === undefined) return;
  this.parser = (document: string, file: unknown) => {
    const tree = parse(document, file);
    keepEscapedAddresses(tree, String(document));
    return tree;
  };
});

// Marks open in priority order, lowest outermost. A link opened inside emphasis would be
// closed and reopened where the emphasis ends, making "[*foo* bar][]" two links.
const LINK_PRIORITY = 40;

export function useMarkdownSyntax(editor: Editor): void {
  editor.config((ctx) => {
    const parse = () => (text: string) => ctx.get(remarkCtx).parse(text);
    const extensions = () =>
      (ctx.get(remarkCtx).data("toMarkdownExtensions") ?? []) as WriterExtension[];
    ctx.update(remarkStringifyOptionsCtx, (previous) => ({
      ...previous,
      // New lists are written the way most Markdown spells them by hand. Rules stay "***":
      // "---" opening a file could read as the start of front matter.
      bullet: "-" as const,
      handlers: {
        ...previous.handlers,
        ...serializerMends,
        ...nestedMarkHandlers,
        list: listWithBullet,
        link: bareLinkHandler(parse),
        ...checkedBareLinks(parse, extensions, ["paragraph", "heading"], previous.handlers ?? {}),
        ...frontMatterHandlers,
      },
    }));
  });
  editor
    .use(escapedAddresses)
    .use(frontMatterNode)
    .use(emptyLinkNode)
    .use(definitionNode)
    .use(nestedMarkSchemas.flat())
    .use(bulletListSchema.extendSchema((previous) => (ctx) => withListBullets(previous(ctx))))
    .use(codeBlockSchema.extendSchema((previous) => (ctx) => withCodeMeta(previous(ctx))))
    .use(
      linkSchema.extendSchema((previous) => (ctx) => ({
        ...withOrderedMarks(withBareLinks(previous(ctx))),
        priority: LINK_PRIORITY,
      })),
    );
}
