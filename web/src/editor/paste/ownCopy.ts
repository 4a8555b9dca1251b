// What the editors of this page last put on the clipboard. The editor's HTML
// carries its nodes in internal attributes (a raw HTML node's value among them);
// only HTML it wrote itself may bring those back, never another program's.

import { Plugin } from "@milkdown/kit/prose/state";

let last: { plain: string; html: string } | null = null;

const lines = (text: string) => text.replace(/\r\n?/g, "\n");

function remember(event: Event): void {
  const data = (event as ClipboardEvent).clipboardData;
  if (!data) return;
  const plain = data.getData("text/plain");
  const html = data.getData("text/html");
  last = plain !== "" && html !== "" ? { plain: lines(plain), html } : null;
}

/** The HTML this page copied along with `plain`, if `plain` is what it copied last. */
export function ownCopyHtml(plain: string): string | null {
  return last !== null && plain !== "" && lines(plain) === last.plain ? last.html : null;
}

/**
 * Notes what the editor wrote on copy and cut. Its listeners come after the
 * editor's own, which the view adds before it makes the plug-ins' views.
 */
export function ownCopyPlugin(): Plugin {
  return new Plugin({
    view(view) {
      const dom = view.dom;
      dom.addEventListener("copy", remember);
      dom.addEventListener("cut", remember);
      return {
        destroy() {
          dom.removeEventListener("copy", remember);
          dom.removeEventListener("cut", remember);
        },
      };
    },
  });
}
