import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type PointerEvent,
} from "react";
import type { OutlineDock } from "../../appearance/normalizeAppearance";
import {
  sameHeadingLook,
  type HeadingRun,
  type OutlineHeading,
} from "../../editor/outline/extractHeadings";
import { Icon } from "../Icon";
import {
  clampFloating,
  clampOutlineWidth,
  dockPreview,
  DRAG_THRESHOLD,
  initialFloating,
  OUTLINE_MAX_WIDTH,
  OUTLINE_MIN_WIDTH,
  resizeDirection,
  type Point,
} from "./outlineGeometry";
import {
  CHUNK,
  CHUNKED_FROM,
  chunkCount,
  chunkEntries,
  chunksNear,
  ENTRY_HEIGHT,
  type ChunkRange,
} from "./outlineChunks";

export interface OutlinePanelProps {
  headings: readonly OutlineHeading[];
  dock: OutlineDock;
  changeDock: (dock: OutlineDock) => void;
  close: () => void;
  /** Given a heading's document position and its place in the list. */
  go: (position: number, index: number) => void;
  family: string;
  width?: number;
  changeWidth: (width: number) => void;
  wordWrap?: boolean;
  changeWordWrap: (wordWrap: boolean) => void;
}

export const EMPTY_OUTLINE_TEXT =
  "Table of content will generate Automatically As long as you start formatting header lines.";

const KEY_STEP = 20;

function innerSize() {
  return { width: window.innerWidth, height: window.innerHeight };
}

function runStyle(run: HeadingRun): CSSProperties {
  return {
    fontWeight: run.bold ? 700 : undefined,
    fontStyle: run.italic ? "italic" : undefined,
    textDecoration: run.strike ? "line-through" : undefined,
    fontFamily: run.code ? "Consolas,monospace" : undefined,
  };
}

function HeadingContent({ heading }: { heading: OutlineHeading }) {
  if (heading.runs.length === 0) return heading.text;
  return heading.runs.map((run, index) => (
    <span key={index} style={runStyle(run)}>
      {run.text}
    </span>
  ));
}

interface EntryProps {
  heading: OutlineHeading;
  index: number;
  /** The list's one stop in the tab order. */
  tabbable: boolean;
  /** Given the entry's index; reads the heading's position when clicked. */
  go: (index: number) => void;
}

// An entry draws again only when its look changes: a heading that merely moved (text
// typed above it) keeps its element, and a click reads its position then.
const HeadingEntry = memo(
  function HeadingEntry({ heading, index, tabbable, go }: EntryProps) {
    return (
      <button
        type="button"
        className={`outline-heading level-${heading.level}`}
        tabIndex={tabbable ? 0 : -1}
        data-index={index}
        title={`Heading ${heading.level}: ${heading.text}`}
        style={{ paddingLeft: 12 + 14 * heading.depth }}
        onClick={() => go(index)}
      >
        <HeadingContent heading={heading} />
      </button>
    );
  },
  (before, after) =>
    before.index === after.index &&
    before.tabbable === after.tabbable &&
    before.go === after.go &&
    (before.heading === after.heading || sameHeadingLook(before.heading, after.heading)),
);

const HeadingEntries = memo(function HeadingEntries({
  headings,
  from,
  to,
  tabbable,
  go,
}: {
  headings: readonly OutlineHeading[];
  from: number;
  to: number;
  tabbable: number;
  go: (index: number) => void;
}) {
  const entries = [];
  for (let index = from; index < to; index++)
    entries.push(
      <HeadingEntry key={index} heading={headings[index]!} index={index} tabbable={index === tabbable} go={go} />,
    );
  return entries;
});

/** Each chunk's height as laid out, in fractions of a pixel so that none is lost in sums. */
function chunkHeights(list: HTMLElement): number[] {
  return Array.from(
    list.querySelectorAll<HTMLElement>(":scope > .outline-chunk"),
    (box) => box.getBoundingClientRect().height,
  );
}

/**
 * The list of entries, one stop in the tab order on the entry last focused; arrows, Home
 * and End move inside it (a large file has thousands of headings). A long list draws
 * only the chunks of entries near its view, the tab stop's and the one a key moves to.
 */
function HeadingList({
  headings,
  family,
  go,
}: {
  headings: readonly OutlineHeading[];
  family: string;
  go: (index: number) => void;
}) {
  const nav = useRef<HTMLElement>(null);
  const [stop, setStop] = useState(0);
  const [range, setRange] = useState<ChunkRange>({ first: 0, last: 0 });
  // The entry a key moved to before its chunk was drawn.
  const [focusing, setFocusing] = useState<number | null>(null);
  // Per chunk: its height when last drawn, and its height in the last layout (drawn or not).
  const measured = useRef<number[]>([]);
  const laidOut = useRef<number[]>([]);
  // Where the view stood after the last scroll or the last shift.
  const viewTop = useRef(0);
  const entryHeight = useRef(ENTRY_HEIGHT);
  const count = headings.length;
  const chunked = count >= CHUNKED_FROM;
  const tabbable = Math.min(stop, count - 1);

  const heightOf = useCallback((chunk: number, entries: number) => {
    const [from, to] = chunkEntries(chunk, entries);
    return measured.current[chunk] ?? (to - from) * entryHeight.current;
  }, []);
  const latestCount = useRef(count);
  latestCount.current = count;
  const placeView = useCallback(() => {
    const list = nav.current;
    const entries = latestCount.current;
    if (list === null || entries < CHUNKED_FROM) return;
    const heights = Array.from({ length: chunkCount(entries) }, (_, chunk) => heightOf(chunk, entries));
    const next = chunksNear(heights, list.scrollTop, list.scrollTop + list.clientHeight);
    setRange((previous) => (previous.first === next.first && previous.last === next.last ? previous : next));
  }, [heightOf]);

  useLayoutEffect(() => {
    const list = nav.current;
    if (list === null || !chunked) return;
    let frame = 0;
    const later = () => {
      viewTop.current = list.scrollTop;
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          placeView();
        });
    };
    // A new width wraps the entries anew: the heights it gave are where the view starts from.
    const resized = () => {
      if (list.clientHeight > 0) laidOut.current = chunkHeights(list);
      later();
    };
    placeView();
    list.addEventListener("scroll", later, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(resized);
    observer?.observe(list);
    return () => {
      cancelAnimationFrame(frame);
      list.removeEventListener("scroll", later);
      observer?.disconnect();
    };
  }, [chunked, placeView]);

  // After each drawing: the drawn chunks' heights, kept. Chunks above the view that
  // changed height (drawn in place of an estimate, or a better estimate) move the list by
  // the difference, so that what the view shows stays put.
  useLayoutEffect(() => {
    const list = nav.current;
    if (list === null || !chunked) return;
    // A list not shown (its tab hidden) has no heights to learn.
    if (list.clientHeight > 0) learnHeights(list);
    if (focusing !== null) {
      list.querySelector<HTMLElement>(`[data-index="${focusing}"]`)?.focus();
      setFocusing(null);
    }
    // The heights learnt, or a list that got shorter under its view, may draw others.
    placeView();
  });

  const learnHeights = (list: HTMLElement) => {
    const heights = chunkHeights(list);
    const before = laidOut.current;
    // Chunks above the view that got shorter can leave it past the list's new end; the
    // engine then pulls it back to the end before the shift below is added.
    let top = list.scrollTop;
    if (top < viewTop.current && top >= list.scrollHeight - list.clientHeight - 1) top = viewTop.current;
    let shift = 0;
    for (let chunk = 0, end = 0; chunk < Math.min(heights.length, before.length); chunk++) {
      end += before[chunk]!;
      if (end > top) break;
      shift += heights[chunk]! - before[chunk]!;
    }
    laidOut.current = heights;
    for (const box of list.querySelectorAll<HTMLElement>(":scope > .outline-chunk[data-drawn]")) {
      const chunk = Number(box.dataset["chunk"]);
      if (heights[chunk]! > 0) measured.current[chunk] = heights[chunk]!;
    }
    // The estimate is the average of every chunk measured, not of those drawn now: drawing
    // or dropping a chunk again changes no estimate, so the view settles.
    let height = 0;
    let entries = 0;
    measured.current.forEach((measure, chunk) => {
      const [from, to] = chunkEntries(chunk, count);
      if (to <= from) return;
      height += measure;
      entries += to - from;
    });
    if (entries > 0) entryHeight.current = height / entries;
    if (top + shift !== list.scrollTop) list.scrollTop = top + shift;
    viewTop.current = list.scrollTop;
  };

  const key = (event: KeyboardEvent<HTMLElement>) => {
    const active = document.activeElement as HTMLElement | null;
    const at = Number(active?.dataset["index"]);
    if (!Number.isInteger(at) || !event.currentTarget.contains(active)) return;
    const next =
      event.key === "ArrowDown"
        ? Math.min(at + 1, count - 1)
        : event.key === "ArrowUp"
          ? Math.max(at - 1, 0)
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? count - 1
              : null;
    if (next === null) return;
    event.preventDefault();
    const entry = event.currentTarget.querySelector<HTMLElement>(`[data-index="${next}"]`);
    if (entry !== null) entry.focus();
    else setFocusing(next);
  };

  let content;
  if (count === 0) content = <p>{EMPTY_OUTLINE_TEXT}</p>;
  else if (!chunked) content = <HeadingEntries headings={headings} from={0} to={count} tabbable={tabbable} go={go} />;
  else {
    const kept = new Set([Math.floor(tabbable / CHUNK)]);
    if (focusing !== null) kept.add(Math.floor(focusing / CHUNK));
    content = Array.from({ length: chunkCount(count) }, (_, chunk) => {
      const [from, to] = chunkEntries(chunk, count);
      if ((chunk >= range.first && chunk <= range.last) || kept.has(chunk))
        return (
          <div key={chunk} className="outline-chunk" data-chunk={chunk} data-drawn="">
            <HeadingEntries headings={headings} from={from} to={to} tabbable={tabbable} go={go} />
          </div>
        );
      return <div key={chunk} className="outline-chunk" data-chunk={chunk} style={{ height: heightOf(chunk, count) }} />;
    });
  }
  return (
    <nav
      ref={nav}
      aria-label="Document headings"
      style={{ fontFamily: `"${family}", sans-serif` }}
      onKeyDown={key}
      onFocus={(event) => {
        const index = Number((event.target as HTMLElement).dataset["index"]);
        if (Number.isInteger(index)) setStop(index);
      }}
    >
      {content}
    </nav>
  );
}

export function OutlinePanel({
  headings,
  dock,
  changeDock,
  close,
  go,
  family,
  width = 245,
  changeWidth,
  wordWrap = true,
  changeWordWrap,
}: OutlinePanelProps) {
  const panel = useRef<HTMLElement>(null);
  const [shown, setShown] = useState(width);
  const shownRef = useRef(shown);
  shownRef.current = shown;
  const [floating, setFloating] = useState<Point>(() => initialFloating(innerSize()));
  const [dragging, setDragging] = useState(false);
  const [preview, setPreview] = useState<"left" | "right" | null>(null);
  const previewRef = useRef(preview);
  const drag = useRef<{ pointer: Point; start: Point; moved: boolean } | null>(null);
  const resize = useRef<{ x: number; width: number } | null>(null);
  const direction = resizeDirection(dock);
  // The entries get one callback for the panel's life; it reads the latest list.
  const latest = useRef({ headings, go });
  latest.current = { headings, go };
  const goToEntry = useCallback((index: number) => {
    const heading = latest.current.headings[index];
    if (heading !== undefined) latest.current.go(heading.position, index);
  }, []);

  useEffect(() => setShown(width), [width]);

  const showPreview = (next: "left" | "right" | null) => {
    previewRef.current = next;
    setPreview(next);
  };

  const endDrag = () => {
    drag.current = null;
    setDragging(false);
    showPreview(null);
  };

  const headerDown = (event: PointerEvent<HTMLElement>) => {
    const aside = panel.current;
    if (aside === null || (event.target as Element).closest("button")) return;
    const box = aside.getBoundingClientRect();
    const start = { x: box.left, y: box.top };
    drag.current = { pointer: { x: event.clientX, y: event.clientY }, start, moved: false };
    setFloating(start);
    event.currentTarget.setPointerCapture(event.pointerId);
  };

  const headerMove = (event: PointerEvent<HTMLElement>) => {
    const state = drag.current;
    const aside = panel.current;
    if (state === null || aside === null) return;
    const dx = event.clientX - state.pointer.x;
    const dy = event.clientY - state.pointer.y;
    if (!state.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
    state.moved = true;
    setDragging(true);
    showPreview(dockPreview(event.clientX, window.innerWidth));
    setFloating(
      clampFloating(
        { x: state.start.x + dx, y: state.start.y + dy },
        { width: aside.offsetWidth, height: aside.offsetHeight },
        innerSize(),
      ),
    );
  };

  const headerUp = () => {
    const moved = drag.current?.moved === true;
    const target = previewRef.current ?? "floating";
    endDrag();
    if (moved) changeDock(target);
  };

  const setWidth = (next: number) => {
    shownRef.current = next;
    setShown(next);
  };

  const resizerKey = (event: KeyboardEvent<HTMLElement>) => {
    const sign = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
    if (sign === 0) return;
    event.preventDefault();
    const next = clampOutlineWidth(
      shownRef.current + sign * KEY_STEP * direction,
      window.innerWidth,
    );
    setWidth(next);
    changeWidth(next);
  };

  const resizerDown = (event: PointerEvent<HTMLElement>) => {
    resize.current = { x: event.clientX, width: shownRef.current };
    event.currentTarget.setPointerCapture(event.pointerId);
  };

  const resizerMove = (event: PointerEvent<HTMLElement>) => {
    const start = resize.current;
    if (start === null) return;
    setWidth(
      clampOutlineWidth(
        start.width + (event.clientX - start.x) * direction,
        window.innerWidth,
      ),
    );
  };

  const resizerUp = () => {
    if (resize.current === null) return;
    resize.current = null;
    changeWidth(shownRef.current);
  };

  const resizerCancel = () => {
    resize.current = null;
    setWidth(width);
  };

  const placed = dock === "floating" || dragging;
  // Docked, the panel is given its row's height as a length. Stretched to it instead, the
  // web view laid out every entry again whenever anything beside the row changed, the
  // status bar's counts after each key among them: 70 ms with 3,700 headings.
  useLayoutEffect(() => {
    const aside = panel.current;
    const row = aside?.parentElement;
    if (placed || aside == null || row == null || typeof ResizeObserver === "undefined") return;
    const fit = () => {
      aside.style.height = `${row.clientHeight}px`;
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(row);
    return () => {
      observer.disconnect();
      aside.style.height = "";
    };
  }, [placed]);

  const style: CSSProperties = { width: shown };
  if (placed) {
    style.left = floating.x;
    style.top = floating.y;
  }

  return (
    <>
      {preview !== null && <div className={`outline-dock-preview ${preview}`} />}
      <aside
        ref={panel}
        className={`outline-panel ${dragging ? "floating" : dock} ${
          wordWrap ? "outline-wrap" : "outline-nowrap"
        }`}
        aria-label="Table of Content"
        style={style}
      >
        <header
          onPointerDown={headerDown}
          onPointerMove={headerMove}
          onPointerUp={headerUp}
          onPointerCancel={endDrag}
        >
          <span>Table of Content</span>
          <button
            type="button"
            className="outline-wrap-toggle"
            aria-label="Table of Content word wrap"
            aria-pressed={wordWrap}
            title={`Word wrap ${wordWrap ? "on" : "off"}`}
            onClick={() => changeWordWrap(!wordWrap)}
          >
            <Icon name="wrap" />
          </button>
          <button
            type="button"
            aria-label="Hide Table of Content"
            title="Hide Table of Content"
            onClick={close}
          >
            ×
          </button>
        </header>
        <HeadingList headings={headings} family={family} go={goToEntry} />
        <div
          className="outline-resizer"
          role="separator"
          aria-orientation="vertical"
          aria-label="Resize Table of Content"
          aria-valuemin={OUTLINE_MIN_WIDTH}
          aria-valuemax={OUTLINE_MAX_WIDTH}
          aria-valuenow={Math.round(shown)}
          tabIndex={0}
          onKeyDown={resizerKey}
          onPointerDown={resizerDown}
          onPointerMove={resizerMove}
          onPointerUp={resizerUp}
          onPointerCancel={resizerCancel}
        />
      </aside>
    </>
  );
}
