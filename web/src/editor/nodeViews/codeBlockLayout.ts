// A code block is its own small editor that keeps the line heights it measured; a zoom
// or font change elsewhere does not tell it, and its line numbers would keep the old
// spacing.

import { EditorView as CodeView } from "@codemirror/view";
import type { EditorView } from "@milkdown/kit/prose/view";

/** Asks every code block editor in `view` to measure its lines again. */
export function remeasureCodeBlocks(view: EditorView): void {
  for (const element of view.dom.querySelectorAll<HTMLElement>(".cm-editor")) {
    CodeView.findFromDOM(element)?.requestMeasure();
  }
}
