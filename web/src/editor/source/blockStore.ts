// One tab's blocks as read from its file: the block memory (what each block was read
// from) and, in a large file, the far runs' source and their parsed blocks once read.
// Loading a far run is no edit: never an undo step, the same text, the same view.

import type { Root } from "mdast";
import type { Node, Schema } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import type { RemarkParser } from "@milkdown/kit/transformer";
import { wantsTypingArea } from "../text/typingArea";
import type { BlockMemory, SourceBlock, SourceText } from "./blockMemory";
import {
  FAR_RUN,
  isFarRun,
  isRead,
  readRun,
  registerFarRun,
  runsOf,
  scanBlocks,
  trimmedEnd,
  type Labels,
} from "./farRuns";
import { frontMatterOf } from "./frontMatterText";
import { unclosedFence, unclosedHtml } from "./openBlocks";
import type { RunReaders } from "./runReaders";
import { readBlocks, type ReadBlocks } from "./sourceParser";


const LOADED = "quorvaneFarRunsLoaded";

/**
 * True when `tr` only turned far runs into their blocks, or was appended to such a
 * transaction by a plug-in (which fills in what the blocks derive).
 */
export function onlyLoads(tr: Transaction): boolean {
  const root = (tr.getMeta("appendedTransaction") as Transaction | undefined) ?? tr;
  return root.getMeta(LOADED) === true;
}

function endsOpen(read: ReadBlocks): boolean {
  const last = read.source.blocks.at(-1);
  if (last === undefined || read.nodes.at(-1) !== last.node) return false;
  return last.node.type.name === "code_block" ? unclosedFence(last.text) : last.node.type.name === "html" && unclosedHtml(last.text);
}

/** How much text the first screen and each far run hold, when not the defaults. */
export interface RunLengths {
  head?: number;
  run?: number;
}

/**
 * Far runs in one request to a worker, requests waiting for answers at a time, and far
 * runs asked for ahead of the blocks built: their trees wait in memory meanwhile.
 */
const RUNS_PER_REQUEST = 4;
const IN_FLIGHT = 6;
const READ_AHEAD = 32;
const READ_ALONE = "A worker could not read the document; the page reads it on its own: ";

export class BlockStore {
  private labels: Labels = { links: new Set(), notes: new Set() };
  /** Far runs' trees read by a worker, each taken by the run's next read. */
  private readonly trees = new WeakMap<Node, Root>();
  /** The far runs of the open document, once it had some. */
  private runs = false;

  constructor(
    private readonly schema: Schema,
    private readonly remark: RemarkParser,
    readonly memory: BlockMemory,
    private readonly lengths: RunLengths = {},
  ) {}

  /** True once the document opened with far runs. */
  get progressive(): boolean {
    return this.runs;
  }

  /** The document of a large text: its first screen read, the rest in far runs. */
  open(text: string): Node | null {
    const scan = scanBlocks(text);
    // Front matter is read with the first screen, however long.
    const front = frontMatterOf(text)?.[0].length ?? 0;
    const cuts = scan.cuts.filter((cut) => cut >= front);
    const pieces = runsOf(text, cuts, this.lengths.head, this.lengths.run);
    if (pieces.length < 2) return null;
    this.labels = scan.labels;
    let next = 1;
    let end = pieces[0]![1];
    let head = readBlocks(this.schema, this.remark, text.slice(0, end), this.labels, true);
    while (next < pieces.length && endsOpen(head)) {
      end = pieces[next++]![1];
      head = readBlocks(this.schema, this.remark, text.slice(0, end), this.labels, true);
    }
    if (next >= pieces.length) return null;
    const blocks: SourceBlock[] = [];
    const gaps = head.source.gaps.slice();
    const hidden = head.source.hidden.slice();
    const source: SourceText = { text, blocks, gaps, hidden };
    for (const block of head.source.blocks) blocks.push({ ...block, index: blocks.length, source });
    const nodes = head.nodes.slice();
    const type = this.schema.nodes[FAR_RUN]!;
    for (const [start, stop] of pieces.slice(next)) {
      const own = trimmedEnd(text, start, stop);
      const node = type.create({ source: text.slice(start, own) });
      registerFarRun(node, () => this.read(node).nodes);
      nodes.push(node);
      blocks.push({ node, text: text.slice(start, own), index: blocks.length, source });
      gaps.push(text.slice(own, stop));
      hidden.push(text.slice(own, stop));
    }
    const doc = this.schema.topNodeType.createAndFill(null, nodes);
    if (doc === null || doc.childCount !== nodes.length) return null;
    this.memory.remember(doc, source);
    this.runs = true;
    return doc;
  }

  /** The blocks of a far run, read from its source (or from its tree, once a worker read it). */
  read(run: Node): ReadBlocks {
    const tree = this.trees.get(run);
    this.trees.delete(run);
    return readBlocks(this.schema, this.remark, run.attrs["source"] as string, this.labels, false, tree);
  }

  /**
   * Reads the far runs of `doc` not yet read, a few at a time while the page is idle;
   * `done` runs once all are. Stops when `stopped` says so. With `readers`, workers read
   * the runs' Markdown and the page only builds their blocks; if a worker fails, the
   * page reads the rest itself.
   */
  readInBackground(
    doc: Node,
    done: () => void,
    stopped: () => boolean,
    typing: () => boolean = () => false,
    readers: RunReaders | null = null,
  ): void {
    const runs: Node[] = [];
    doc.forEach((block) => {
      if (isFarRun(block) && !isRead(block)) runs.push(block);
    });
    if (runs.length === 0) {
      readers?.close();
      done();
      return;
    }
    let next = 0;
    let asked = 0;
    let inFlight = 0;
    let alone = readers === null;
    let scheduled = false;
    let closed = false;
    const answered = new Set<Node>();
    const close = () => {
      closed = true;
      readers?.close();
    };
    const finish = () => {
      close();
      done();
    };
    // A few requests wait at each worker, so that none stands idle between answers,
    // and the workers read only a little ahead of the blocks the page has built.
    const ask = () => {
      while (!alone && inFlight < IN_FLIGHT && asked - next < READ_AHEAD && asked < runs.length) {
        const batch = runs.slice(asked, asked + RUNS_PER_REQUEST);
        asked += batch.length;
        inFlight++;
        readers!.read(batch.map((run) => run.attrs["source"] as string), this.labels).then(
          (trees) => {
            inFlight--;
            batch.forEach((run, i) => {
              answered.add(run);
              if (!isRead(run) && trees[i] !== undefined) this.trees.set(run, trees[i]);
            });
            ask();
            wake();
          },
          (failure: unknown) => {
            inFlight--;
            if (!alone && !closed) console.error(`${READ_ALONE}${failure instanceof Error ? failure.message : String(failure)}`);
            alone = true;
            wake();
          },
        );
      }
    };
    // A run loaded near the view meanwhile took its tree along: it is read again here.
    const ready = (run: Node) => alone || isRead(run) || answered.has(run);
    const wake = () => {
      if (stopped()) close();
      if (scheduled || closed) return;
      scheduled = true;
      later(idle);
    };
    const idle = (deadline?: IdleDeadline) => {
      scheduled = false;
      if (stopped()) {
        close();
        return;
      }
      // Keys come first: while the user types, reading waits.
      if (typing()) {
        setTimeout(wake, 200);
        return;
      }
      const until = performance.now() + 8;
      while (next < runs.length && ready(runs[next]!)) {
        readRun(runs[next++]!);
        if (performance.now() >= until || (deadline?.timeRemaining() ?? 1) <= 2) break;
      }
      if (next >= runs.length) finish();
      ask();
      if (next < runs.length && ready(runs[next]!)) wake();
      // Otherwise the next answer wakes the reading.
    };
    ask();
    wake();
  }

  /**
   * Turns the far runs that stand at least partly in [from, to] of `tr`'s document into
   * their blocks. Returns whether any was loaded; the transaction is then no undo step.
   */
  load(tr: Transaction, from: number, to: number): boolean {
    const found: { run: Node; at: number }[] = [];
    const { doc } = tr;
    doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, at) => {
      if (isFarRun(node)) found.push({ run: node, at });
      return false;
    });
    if (found.length === 0) return false;
    const before = tr.doc;
    const pure = tr.steps.length === 0;
    for (let i = found.length - 1; i >= 0; i--) this.loadAt(tr, found[i]!.at);
    tr.setMeta("addToHistory", false);
    if (pure) {
      this.memory.carry(before, tr.doc);
      tr.setMeta(LOADED, true);
    }
    return true;
  }

  /** Every far run of the document, loaded. */
  loadAll(tr: Transaction): boolean {
    return this.load(tr, 0, tr.doc.content.size);
  }

  // One far run at `at`, with those after it that its last block runs into.
  private loadAt(tr: Transaction, at: number): void {
    const first = tr.doc.nodeAt(at);
    if (first === null || !isFarRun(first)) return;
    if (this.memory.originOf(first) === undefined) {
      // Back from the undo history after its blocks took its place once: read again,
      // its blocks then write the run's own text.
      const read = this.read(first);
      this.memory.adopt(read.source);
      tr.replaceWith(at, at + first.nodeSize, read.nodes);
      return;
    }
    const runs = [first];
    let read = this.read(first);
    let end = at + first.nodeSize;
    while (endsOpen(read)) {
      const next = tr.doc.nodeAt(end);
      if (next === null || !isFarRun(next)) break;
      const text = joinRuns([...runs, next], this.memory);
      if (text === null) break;
      runs.push(next);
      read = readBlocks(this.schema, this.remark, text, this.labels, false);
      end += next.nodeSize;
    }
    this.memory.expand(runs, read.source);
    const before = tr.doc.resolve(at).nodeBefore;
    const last = read.nodes.at(-1) ?? before ?? undefined;
    tr.replaceWith(at, end + this.typingAreaAfter(tr.doc, end, last), read.nodes);
  }

  // The empty paragraph the editor keeps after a last block that is no text block: once
  // the last run's blocks end in text, the whole document would have none there.
  private typingAreaAfter(doc: Node, end: number, last: Node | undefined): number {
    const next = doc.nodeAt(end);
    if (next === null || end + next.nodeSize !== doc.content.size || last === undefined) return 0;
    const empty = next.type.name === "paragraph" && next.content.size === 0 && this.memory.originOf(next) === undefined;
    return empty && !wantsTypingArea(last) ? next.nodeSize : 0;
  }
}

// Without idle callbacks, a message to itself: timers that set timers wait at least
// 4 ms each, which would leave the page idle a third of the time it has to read.
let turns: MessageChannel | null = null;
const waiting: (() => void)[] = [];

function later(run: (deadline?: IdleDeadline) => void): void {
  if (typeof requestIdleCallback === "function") {
    requestIdleCallback(run, { timeout: 200 });
    return;
  }
  if (typeof MessageChannel !== "function") {
    setTimeout(run, 0);
    return;
  }
  if (turns === null) {
    turns = new MessageChannel();
    turns.port1.onmessage = () => waiting.shift()?.();
  }
  waiting.push(run);
  turns.port2.postMessage(null);
}

// The text of consecutive far runs with the gaps between them, as in the file.
function joinRuns(runs: Node[], memory: BlockMemory): string | null {
  let text = "";
  for (const [k, run] of runs.entries()) {
    const origin = memory.originOf(run);
    if (origin === undefined) return null;
    if (k > 0) text += origin.source.gaps[origin.index]!;
    text += run.attrs["source"] as string;
  }
  return text;
}
