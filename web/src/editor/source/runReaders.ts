// Workers that read far runs' Markdown while the page stays free for the user. Each
// reads the requests it is given in order; the page hands them out to whichever has
// fewest waiting.

import type { Root } from "mdast";
import type { RunAnswer, RunRequest } from "./markdownReader";
import type { Labels } from "./segmentedParse";

export interface RunReaders {
  /** The trees of `texts`, in order; rejects once a worker failed. */
  read(texts: string[], labels: Labels): Promise<Root[]>;
  /** Ends the workers; what was asked and not yet answered is rejected. */
  close(): void;
}

interface Waiting {
  resolve: (trees: Root[]) => void;
  reject: (failure: Error) => void;
}

interface Reader {
  worker: Worker;
  waiting: Map<number, Waiting>;
  /** The labels this worker was last sent: it keeps them for the requests after. */
  labels: Labels | null;
}

/**
 * Text from which a second worker reads beside the first. One reads the rest of a 1 MiB
 * file in 1.0–1.4 s after its first frame, two in about 0.9 s, for 70–100 MB more at the peak.
 */
export const SECOND_READER_FROM = 768 * 1024;

/**
 * How many workers read the far runs of a file of `length` characters: one, or two where
 * there is that much to read and a core to spare beside the page's own. Each holds a heap
 * of its own, about 50 MB at its peak.
 */
export function readerCount(length: number, cores = globalThis.navigator?.hardwareConcurrency ?? 2): number {
  return length >= SECOND_READER_FROM && cores > 2 ? 2 : 1;
}

/** Starts the workers, or answers null where the page can have none. */
export function startRunReaders(count: number): RunReaders | null {
  if (typeof Worker !== "function") return null;
  const readers: Reader[] = [];
  let next = 0;
  let broken: Error | null = null;
  const fail = (failure: Error) => {
    broken ??= failure;
    for (const reader of readers) {
      reader.worker.terminate();
      for (const waiting of reader.waiting.values()) waiting.reject(broken);
      reader.waiting.clear();
    }
  };
  try {
    for (let i = 0; i < count; i++) {
      const worker = new Worker(new URL("./runReader.worker.ts", import.meta.url), { type: "module" });
      const reader: Reader = { worker, waiting: new Map(), labels: null };
      worker.addEventListener("message", (event: MessageEvent<RunAnswer>) => {
        const answer = event.data;
        const waiting = reader.waiting.get(answer.id);
        if (waiting === undefined) return;
        reader.waiting.delete(answer.id);
        if ("trees" in answer) waiting.resolve(answer.trees);
        else fail(new Error(answer.error));
      });
      worker.addEventListener("error", (event) => fail(new Error(event.message || "A run reader failed.")));
      worker.addEventListener("messageerror", () => fail(new Error("A run reader's answer could not be read.")));
      readers.push(reader);
    }
  } catch {
    // A page whose policy or engine refuses workers reads on its own thread.
    fail(new Error("No run reader could be started."));
    return null;
  }
  return {
    read(texts, labels) {
      if (broken !== null) return Promise.reject(broken);
      const reader = readers.reduce((best, each) => (each.waiting.size < best.waiting.size ? each : best));
      const id = next++;
      const request: RunRequest =
        reader.labels === labels ? { id, texts } : { id, texts, links: [...labels.links], notes: [...labels.notes] };
      reader.labels = labels;
      return new Promise((resolve, reject) => {
        reader.waiting.set(id, { resolve, reject });
        reader.worker.postMessage(request);
      });
    },
    close() {
      fail(new Error("The run readers were closed."));
    },
  };
}
