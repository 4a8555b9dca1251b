// The line-number gutter: one number per logical line, level with the line's first
// screen line, drawn only for the lines in view of the scrolling workspace.

import { EditorView as CodeView } from "@codemirror/view";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Node } from "@milkdown/kit/prose/model";
import { farRunReads, watchFarRunReads } from "../source/farRuns";
import { linesOf, type Lines } from "./lineModel";

export interface GutterTargets {
  view: EditorView;
  gutter: HTMLElement;
  /** The scrolling container the gutter lies in. */
  workspace: HTMLElement;
}

interface LineBox {
  top: number;
  bottom: number;
}

/** Width in ch: room for the digits of the line count and two more, at least 4. */
export function gutterWidth(lineCount: number): number {
  return Math.max(4, String(lineCount).length + 2);
}

// Lines inside a code block are laid out by the block's own CodeMirror view.
function codeBlockBox(view: EditorView, position: number): LineBox | null {
  const $position = view.state.doc.resolve(position);
  if ($position.parent.type.name !== "code_block") return null;
  const block = view.nodeDOM($position.before());
  if (!(block instanceof Element)) return null;
  const element = block.querySelector(".cm-editor");
  const code = element instanceof HTMLElement ? CodeView.findFromDOM(element) : null;
  return code?.coordsAtPos(position - $position.start()) ?? null;
}

function lineBox(view: EditorView, position: number): LineBox {
  return codeBlockBox(view, position) ?? view.coordsAtPos(position);
}

/** Installs the gutter; the returned function uninstalls it and empties the gutter. */
export function installLineNumberGutter(
  { view, gutter, workspace }: GutterTargets,
  mutationDelay = 160,
): () => void {
  let measured: Node | null = null;
  let lines: Lines | null = null;
  let reads = farRunReads();
  let frame: number | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const render = () => {
    frame = null;
    // A hidden tab has no layout boxes to measure.
    if (!view.dom.isConnected || view.dom.getClientRects().length === 0) return;
    if (view.state.doc !== measured || lines === null || reads !== farRunReads()) {
      measured = view.state.doc;
      reads = farRunReads();
      lines = linesOf(measured);
    }
    const { lineCount } = lines;
    const start = (index: number) => lines?.lineStart(index) ?? 0;
    const area = workspace.getBoundingClientRect();
    const origin = gutter.getBoundingClientRect().top;
    gutter.style.width = `${gutterWidth(lineCount)}ch`;
    const boxes = new Map<number, LineBox>();
    const box = (index: number): LineBox => {
      let found = boxes.get(index);
      if (found === undefined) {
        found = lineBox(view, start(index));
        boxes.set(index, found);
      }
      return found;
    };
    // Tops increase down the document, so the lines above a height are a prefix.
    const linesAbove = (limit: number): number => {
      let low = 0;
      let high = lineCount;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (box(middle).top < limit) low = middle + 1;
        else high = middle;
      }
      return low;
    };
    const first = Math.max(0, linesAbove(area.top) - 1);
    const end = Math.min(lineCount, linesAbove(area.bottom) + 1);
    const spans: HTMLSpanElement[] = [];
    let lastTop = Number.NEGATIVE_INFINITY;
    for (let index = first; index < end; index++) {
      const { top, bottom } = box(index);
      // Lines drawn on one screen line (a soft line break shown as a space, the cells of
      // a table row) keep the first number only: the others would be drawn over it.
      if (Math.abs(top - lastTop) < 1) continue;
      lastTop = top;
      const span = document.createElement("span");
      span.textContent = String(index + 1);
      span.style.top = `${top - origin}px`;
      span.style.height = `${bottom - top}px`;
      spans.push(span);
    }
    gutter.replaceChildren(...spans);
  };

  const schedule = () => {
    frame ??= requestAnimationFrame(render);
  };
  const mutations = new MutationObserver(() => {
    clearTimeout(timer);
    timer = setTimeout(schedule, mutationDelay);
  });
  mutations.observe(view.dom, { subtree: true, childList: true, characterData: true });
  const resizes = new ResizeObserver(schedule);
  resizes.observe(view.dom);
  resizes.observe(workspace);
  workspace.addEventListener("scroll", schedule, { passive: true });
  // A far run read in the background may hold more or fewer lines than estimated.
  const unwatch = watchFarRunReads(schedule);
  schedule();

  return () => {
    clearTimeout(timer);
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    mutations.disconnect();
    resizes.disconnect();
    unwatch();
    workspace.removeEventListener("scroll", schedule);
    gutter.replaceChildren();
  };
}
