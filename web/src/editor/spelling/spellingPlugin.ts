// The tab's spelling plug-in: checks the document in the host after a pause in typing,
// underlines what the host reports, keeps the underlines in step with edits, opens the
// suggestions menu on a right-click and corrects words as they are typed past.

import type { Node } from "@milkdown/kit/prose/model";
import {
  Plugin,
  type EditorState,
  type Transaction,
} from "@milkdown/kit/prose/state";
import {
  Decoration,
  DecorationSet,
  type EditorView,
} from "@milkdown/kit/prose/view";
import type { SpellingIssue } from "../../host/types";
import { autocorrectInput } from "./autocorrect";
import { spellingPluginKey, type MarkSpec, type SpellingOptions } from "./spellingKey";
import {
  changedBlocks,
  collectSpellingChunks,
  type SpellingChunk,
} from "./spellingChunks";
import { issuesToMarks, textOfRange, type SpellingMark } from "./spellingMarks";
import { spellingWordKey } from "./spellingWords";

/** What the plug-in reads, through its getter, whenever it needs settings. */
export { spellingPluginKey };
export type { SpellingOptions };

export type SpellingCheck = (
  texts: string[],
  languages: string[],
) => Promise<SpellingIssue[][]>;
export type OpenSpellingMenu = (
  mark: SpellingMark,
  clientX: number,
  clientY: number,
) => void;

export const SPELLING_REFRESH_META = "quorvane-spelling-refresh";
export const INCOMPLETE_RESULT =
  "Windows returned an incomplete spelling result.";
export const SPELLING_DELAY = 450;
export const SLICE_SIZE = 64;
export const CACHE_LIMIT = 512;

/** Marks a transaction so that the plug-in reads its options again. */
export function refreshSpelling(tr: Transaction): Transaction {
  return tr.setMeta(SPELLING_REFRESH_META, true);
}

function markDecoration(mark: SpellingMark): Decoration {
  const spec: MarkSpec = { word: mark.word, replacement: mark.replacement };
  return Decoration.inline(
    mark.from,
    mark.to,
    { class: "spelling-error", "data-spell-from": String(mark.from) },
    spec,
  );
}

function toMark(decoration: Decoration): SpellingMark {
  const spec = decoration.spec as MarkSpec;
  return {
    from: decoration.from,
    to: decoration.to,
    word: spec.word,
    replacement: spec.replacement,
  };
}

/** The document's marks in order. */
export function spellingMarks(state: EditorState): SpellingMark[] {
  return (spellingPluginKey.getState(state)?.find() ?? []).map(toMark);
}

/** The mark that holds `position` (from ≤ position < to). */
export function markAt(
  state: EditorState,
  position: number,
): SpellingMark | undefined {
  return spellingMarks(state).find(
    (mark) => mark.from <= position && position < mark.to,
  );
}

function markKey(mark: SpellingMark): string {
  return JSON.stringify([mark.from, mark.to, mark.word, mark.replacement]);
}

/** A run's marks for the stretch from `from` to `to`, which they replace. */
interface MarksInRange {
  from: number;
  to: number;
  marks: SpellingMark[];
}

function isMarksInRange(value: unknown): value is MarksInRange {
  return (
    typeof value === "object" &&
    value !== null &&
    Array.isArray((value as MarksInRange).marks)
  );
}

// A run's result replaces the marks of what it checked; underlines that stay keep their
// decoration, so the view redraws only the words that changed.
function replaceMarks(
  set: DecorationSet,
  doc: Node,
  marks: readonly SpellingMark[],
  from = 0,
  to = doc.content.size,
): DecorationSet {
  const wanted = new Set(marks.map(markKey));
  const kept = new Set<string>();
  const gone: Decoration[] = [];
  const inRange = set.find(from, to).filter((d) => d.from >= from && d.to <= to);
  for (const decoration of inRange) {
    const key = markKey(toMark(decoration));
    if (wanted.has(key) && !kept.has(key)) kept.add(key);
    else gone.push(decoration);
  }
  const added = marks.filter((mark) => !kept.has(markKey(mark)));
  return set.remove(gone).add(doc, added.map(markDecoration));
}

/** The ranges of the new document that the transaction's steps wrote. */
function changedRanges(tr: Transaction): [number, number][] {
  const ranges: [number, number][] = [];
  const { maps } = tr.mapping;
  maps.forEach((map, index) => {
    map.forEach((_oldStart, _oldEnd, start, end) => {
      let from = start;
      let to = end;
      for (const later of maps.slice(index + 1)) {
        from = later.map(from, -1);
        to = later.map(to, 1);
      }
      ranges.push([from, Math.max(from, to)]);
    });
  });
  return ranges;
}

// Each underline's start moves with text inserted before it and its end stays before
// text inserted after it; one whose text the edit changed goes at once.
function mapMarks(set: DecorationSet, tr: Transaction): DecorationSet {
  const mapped = set.map(tr.mapping, tr.doc);
  const broken: Decoration[] = [];
  for (const [from, to] of changedRanges(tr)) {
    for (const decoration of mapped.find(from, to)) {
      const { word } = decoration.spec as MarkSpec;
      if (textOfRange(tr.doc, decoration.from, decoration.to) !== word)
        broken.push(decoration);
    }
  }
  return broken.length === 0 ? mapped : mapped.remove(broken);
}

// The options' JSON text, made once per options object: the editor builds a new one on
// each render, and the view compares it on every update.
const optionTexts = new WeakMap<SpellingOptions, string>();
function optionsText(options: SpellingOptions): string {
  let text = optionTexts.get(options);
  if (text === undefined) {
    text = JSON.stringify(options);
    optionTexts.set(options, text);
  }
  return text;
}

function contextMenu(
  view: EditorView,
  event: MouseEvent,
  open: OpenSpellingMenu,
): boolean {
  const target = event.target instanceof Element ? event.target : null;
  const underline = target?.closest("[data-spell-from]");
  let position: number | undefined;
  if (underline && view.dom.contains(underline)) {
    // The underline's own start now: edits before it move it after it was drawn.
    position = view.posAtDOM(underline, 0);
  } else {
    position = view.posAtCoords({ left: event.clientX, top: event.clientY })
      ?.pos;
  }
  const mark = position === undefined ? undefined : markAt(view.state, position);
  if (mark === undefined) return false;
  event.preventDefault();
  open(mark, event.clientX, event.clientY);
  return true;
}

/**
 * The document positions about the top left and bottom right of what is on screen.
 * The top-level blocks in view are found by halving, a few boxes measured; a point over
 * text then gives its position within them. At the editor's edge or between blocks the
 * editor's own lookup would measure every top-level block instead.
 */
function visibleRange(view: EditorView): { from: number; to: number } | null {
  try {
    const box = view.dom.getBoundingClientRect();
    const top = Math.max(box.top, 0);
    const bottom = Math.min(box.bottom, window.innerHeight);
    if (bottom <= top || box.width <= 0) return null;
    const { doc } = view.state;
    const starts: number[] = [];
    doc.forEach((_node, offset) => void starts.push(offset));
    const rect = (index: number) => (view.nodeDOM(starts[index]!) as Element | null)?.getBoundingClientRect();
    // The first block that ends below `y`.
    const firstEndingBelow = (y: number) => {
      let low = 0;
      let high = starts.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if ((rect(middle)?.bottom ?? -Infinity) > y) high = middle;
        else low = middle + 1;
      }
      return low;
    };
    const first = firstEndingBelow(top);
    const last = Math.min(firstEndingBelow(bottom), starts.length - 1);
    if (first >= starts.length) return null;
    const within = (left: number, y: number) => {
      const hit = document.elementFromPoint(left, y);
      return hit !== null && hit !== view.dom && view.dom.contains(hit) ? view.posAtCoords({ left, top: y })?.pos : undefined;
    };
    const middle = box.left + box.width / 2;
    const from = within(middle, top + 1) ?? starts[first]!;
    const to = within(middle, bottom - 1) ?? starts[last]! + doc.child(last).nodeSize;
    return { from: Math.min(from, to), to: Math.max(from, to) };
  } catch {
    return null;
  }
}

export interface SpellingPluginInput {
  options: () => SpellingOptions;
  check: SpellingCheck;
  openMenu: OpenSpellingMenu;
  setMessage: (message: string) => void;
}

function excludedKeys(options: SpellingOptions): Set<string> {
  return new Set(
    [...options.ignored, ...options.dictionary].map(spellingWordKey),
  );
}

/** Keeps the entries this document uses once the cache has grown past its limit. */
function trimCache(
  cache: Map<string, unknown>,
  uses: ReadonlyMap<string, number>,
  prefix: string,
): void {
  if (cache.size <= CACHE_LIMIT) return;
  for (const key of cache.keys()) {
    if (!key.startsWith(prefix) || (uses.get(key.slice(prefix.length)) ?? 0) <= 0)
      cache.delete(key);
  }
}

function countUses(
  uses: Map<string, number>,
  chunks: readonly SpellingChunk[],
  step: number,
): Map<string, number> {
  for (const { text } of chunks) {
    const count = (uses.get(text) ?? 0) + step;
    if (count > 0) uses.set(text, count);
    else uses.delete(text);
  }
  return uses;
}

/** What a finished run checked: marks for the blocks it did not re-read still hold. */
interface Checked {
  doc: Node;
  options: string;
  /** How many of the document's chunks have each text. */
  uses: Map<string, number>;
}

export function spellingPlugin({
  options,
  check,
  openMenu,
  setMessage,
}: SpellingPluginInput): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: spellingPluginKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set) {
        if (!options().enabled) return DecorationSet.empty;
        const marks: unknown = tr.getMeta(spellingPluginKey);
        if (Array.isArray(marks))
          return replaceMarks(set, tr.doc, marks as SpellingMark[]);
        if (isMarksInRange(marks))
          return replaceMarks(set, tr.doc, marks.marks, marks.from, marks.to);
        return tr.docChanged ? mapMarks(set, tr) : set;
      },
    },
    props: {
      attributes: { spellcheck: "false" },
      decorations: (state) => spellingPluginKey.getState(state),
      handleDOMEvents: {
        contextmenu: (view, event) => contextMenu(view, event, openMenu),
      },
      handleTextInput: (view, from, to, text) =>
        autocorrectInput(view, from, to, text, options()),
    },
    view(view) {
      // One cache per editor: chunk texts, keyed with the languages, to the host's issues.
      const cache = new Map<string, readonly SpellingIssue[]>();
      let timer: ReturnType<typeof setTimeout> | undefined;
      let run = 0;
      let destroyed = false;
      let seenOptions = optionsText(options());
      let seenDoc = view.state.doc;
      // The check call still out, so that a newer run never sends beside it.
      let inFlight: Promise<void> = Promise.resolve();
      let checked: Checked | null = null;

      const stale = (id: number) => destroyed || id !== run;

      const cached = (prefix: string, chunk: SpellingChunk) =>
        cache.get(prefix + chunk.text);

      // Marks for the chunks checked so far; the others keep the marks they had.
      const partialMarks = (prefix: string, chunks: readonly SpellingChunk[]) => {
        const set = spellingPluginKey.getState(view.state) ?? DecorationSet.empty;
        const excluded = excludedKeys(options());
        return chunks.flatMap((chunk) => {
          const issues = cached(prefix, chunk);
          if (issues !== undefined) return issuesToMarks(chunk, issues, excluded);
          const end = chunk.from + chunk.text.length;
          return set
            .find(chunk.from, end)
            .filter((d) => d.from >= chunk.from && d.to <= end)
            .map(toMark);
        });
      };

      const runCheck = async (id: number, doc: Node) => {
        const { spellLanguages } = options();
        const languages = [...spellLanguages];
        const prefix = JSON.stringify(languages);
        const optionText = optionsText(options());
        // With the same options as the last finished run, only the blocks changed since
        // are read and re-marked; the other marks were kept in step by the edits.
        const last = checked?.options === optionText ? checked : null;
        const changed = last === null ? null : changedBlocks(last.doc, doc);
        if (last !== null && changed === null) {
          checked = { ...last, doc };
          return;
        }
        const from = changed?.from ?? 0;
        const to = changed?.to ?? doc.content.size;
        const chunks =
          changed === null
            ? collectSpellingChunks(doc)
            : collectSpellingChunks(doc, changed.first, changed.end);
        const inRange = (marks: SpellingMark[]): MarksInRange => ({ from, to, marks });
        const unknown = (chunk: SpellingChunk) => !cache.has(prefix + chunk.text);
        // With more than one slice to send, what is on screen goes first and is drawn
        // as soon as it is known. Finding it may lay the page out, so only then.
        const seen =
          chunks.filter(unknown).length > SLICE_SIZE ? visibleRange(view) : null;
        const onScreen = (chunk: SpellingChunk) =>
          seen !== null &&
          chunk.from <= seen.to &&
          chunk.from + chunk.text.length >= seen.from;
        const visible = chunks.filter(onScreen);
        const ordered = seen === null ? chunks : [...visible, ...chunks.filter((c) => !onScreen(c))];
        const pending = [
          ...new Set(ordered.filter(unknown).map((chunk) => chunk.text)),
        ];
        let visibleDrawn = visible.every((chunk) => cached(prefix, chunk) !== undefined);
        try {
          for (let start = 0; start < pending.length; start += SLICE_SIZE) {
            await inFlight;
            if (stale(id)) return;
            const slice = pending.slice(start, start + SLICE_SIZE);
            const call = check(slice, languages);
            inFlight = call.then(
              () => undefined,
              () => undefined,
            );
            const answer: unknown = await call;
            if (
              !Array.isArray(answer) ||
              answer.length !== slice.length ||
              !answer.every((issues) => Array.isArray(issues))
            )
              throw new Error(INCOMPLETE_RESULT);
            slice.forEach((text, index) =>
              cache.set(prefix + text, answer[index] as SpellingIssue[]),
            );
            const rest = start + SLICE_SIZE < pending.length;
            if (
              rest &&
              !visibleDrawn &&
              visible.every((chunk) => cached(prefix, chunk) !== undefined)
            ) {
              visibleDrawn = true;
              if (!stale(id) && view.state.doc.eq(doc))
                view.dispatch(
                  view.state.tr.setMeta(
                    spellingPluginKey,
                    inRange(partialMarks(prefix, chunks)),
                  ),
                );
            }
          }
          if (stale(id) || !view.state.doc.eq(doc)) return;
          const excluded = excludedKeys(options());
          const marks = chunks.flatMap((chunk) =>
            issuesToMarks(chunk, cached(prefix, chunk) ?? [], excluded),
          );
          const uses =
            last === null || changed === null
              ? countUses(new Map(), chunks, 1)
              : countUses(
                  countUses(
                    last.uses,
                    collectSpellingChunks(last.doc, changed.first, changed.oldEnd),
                    -1,
                  ),
                  chunks,
                  1,
                );
          checked = { doc, options: optionText, uses };
          trimCache(cache, uses, prefix);
          setMessage("");
          view.dispatch(view.state.tr.setMeta(spellingPluginKey, inRange(marks)));
        } catch (failure) {
          if (!stale(id)) setMessage(String(failure));
        }
      };

      const schedule = () => {
        clearTimeout(timer);
        timer = undefined;
        run += 1;
        const current = options();
        if (!current.active || !current.enabled) {
          // Turned off, the marks go; the next run reads the whole document again.
          checked = null;
          return;
        }
        const id = run;
        const doc = view.state.doc;
        timer = setTimeout(() => {
          timer = undefined;
          void runCheck(id, doc);
        }, SPELLING_DELAY);
      };

      schedule();
      return {
        update(updated) {
          const text = optionsText(options());
          const { doc } = updated.state;
          if (text === seenOptions && doc === seenDoc) return;
          seenOptions = text;
          seenDoc = doc;
          schedule();
        },
        destroy() {
          destroyed = true;
          run += 1;
          clearTimeout(timer);
        },
      };
    },
  });
}
