// Reads far runs' Markdown off the page's thread; the page builds their blocks.

import { markdownReader, runTree, type RunAnswer, type RunRequest } from "./markdownReader";
import type { Labels } from "./segmentedParse";

const read = markdownReader();
// The file's labels, sent with the first request: a file may define thousands.
let known: Labels = { links: new Set(), notes: new Set() };

self.addEventListener("message", (event: MessageEvent<RunRequest>) => {
  const { id, texts, links, notes } = event.data;
  if (links !== undefined && notes !== undefined) known = { links: new Set(links), notes: new Set(notes) };
  let answer: RunAnswer;
  try {
    answer = { id, trees: texts.map((text) => runTree(read, text, known)) };
  } catch (failure) {
    answer = { id, error: String(failure) };
  }
  self.postMessage(answer);
});
