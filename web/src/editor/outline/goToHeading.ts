import { Selection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { drawsLiveBlocksOnly } from "../nodeViews/liveBlocks";
import { isFarRun } from "../source/farRuns";
import { blockStoreOf } from "../source/sourceMemory";
import { scrollingAncestor, viewTop } from "../scrollArea";
import { extractHeadings, type OutlineHeading } from "./extractHeadings";

// The scroll is driven here, frame by frame: the desktop web view's own smooth
// scrollIntoView may not run at all while nothing else draws, and stops wherever the
// focus or a block drawn anew sets the scroll position on the way.
const SMOOTH_MS = 240;
// Frames the heading is held at the top after arriving, while the blocks around it
// are drawn anew (a large file's far blocks are boxes of about their height).
const SETTLE_FRAMES = 30;
const STEADY_FRAMES = 3;

const jumps = new WeakMap<EditorView, () => void>();

/** The scroll position that puts the element at the top of the view, within range. */
function goalFor(container: HTMLElement, element: Element): number {
  const scrollMargin = Number.parseFloat(getComputedStyle(element).scrollMarginTop) || 0;
  const offset = element.getBoundingClientRect().top - scrollMargin - viewTop(container);
  const max = container.scrollHeight - container.clientHeight;
  return Math.round(Math.max(0, Math.min(max, container.scrollTop + offset)));
}

const ease = (t: number) => 1 - (1 - t) ** 3;

/**
 * Cursor at the start of the heading's text, the heading scrolled to the top. `index`,
 * the heading's place in the outline, finds it once a far run holding it is loaded.
 */
export function goToHeading(view: EditorView, position: number, index?: number): void {
  const before = extractHeadings(view.state.doc);
  const wanted = index === undefined ? undefined : before[index];
  // The outline's positions may be older than far runs loaded since.
  if (blockStoreOf(view.state)?.progressive) position = wanted?.position ?? position;
  const run = view.state.doc.nodeAt(position);
  if (isFarRun(run)) {
    // The outline guessed the headings of a run not yet read from its lines: once read,
    // the run's heading of the same level and text is the one, else the one in its place.
    const same = (a: OutlineHeading, b: OutlineHeading | undefined) => a.level === b?.level && a.text === b.text;
    let ordinal = 0;
    let alike = 0;
    for (let i = (index ?? 0) - 1; i >= 0 && before[i]?.position === position; i--) {
      ordinal++;
      if (same(before[i]!, wanted)) alike++;
    }
    const tr = view.state.tr;
    blockStoreOf(view.state)?.load(tr, position, position + 1);
    view.dispatch(tr);
    const from = tr.mapping.map(position, -1);
    const to = tr.mapping.map(position + run!.nodeSize, 1);
    const own = extractHeadings(view.state.doc).filter((heading) => heading.position >= from && heading.position < to);
    const found = own.filter((heading) => same(heading, wanted))[alike] ?? own[Math.min(ordinal, own.length - 1)];
    position = found?.position ?? from;
  }
  const { state } = view;
  if (position < 0 || position >= state.doc.content.size) return;
  jumps.get(view)?.();
  const target = Math.min(position + 1, state.doc.content.size);
  // Focused first: the focus must not move the view once the scroll is under way.
  view.focus();
  view.dispatch(state.tr.setSelection(Selection.near(state.doc.resolve(target))));
  const container = scrollingAncestor(view.dom);
  if (container === null) return;
  const doc = view.state.doc;
  const smooth =
    !drawsLiveBlocksOnly(view.state) &&
    !globalThis.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
  const start = performance.now();
  const from = container.scrollTop;
  let frame = 0;
  let steady = 0;
  let settled = 0;

  const stop = () => {
    cancelAnimationFrame(frame);
    jumps.delete(view);
    for (const type of ["wheel", "pointerdown", "keydown"] as const)
      window.removeEventListener(type, stop, true);
  };
  // The user's own scroll or key ends the jump.
  for (const type of ["wheel", "pointerdown", "keydown"] as const)
    window.addEventListener(type, stop, true);
  jumps.set(view, stop);

  const step = () => {
    // Looked up each frame: a block drawn as a placeholder is drawn anew.
    const element = view.nodeDOM(position);
    if (view.isDestroyed || view.state.doc !== doc || !(element instanceof Element)) {
      stop();
      return;
    }
    const goal = goalFor(container, element);
    const t = smooth ? Math.min(1, (performance.now() - start) / SMOOTH_MS) : 1;
    if (t < 1) {
      container.scrollTop = from + (goal - from) * ease(t);
      frame = requestAnimationFrame(step);
      return;
    }
    if (Math.abs(container.scrollTop - goal) >= 1) {
      container.scrollTop = goal;
      steady = 0;
    } else {
      steady += 1;
    }
    settled += 1;
    if (steady >= STEADY_FRAMES || settled >= SETTLE_FRAMES) stop();
    else frame = requestAnimationFrame(step);
  };
  step();
}
