// Reads far runs' Markdown off the page's thread; the page builds their blocks.

import { markdownReader, runTree, type RunAnswer, type RunRequest } from "./markdownReader";

const read = markdownReader();

self.addEventListener("message", (event: MessageEvent<RunRequest>) => {
  const { id, texts, links, notes } = event.data;
  const known = { links: new Set(links), notes: new Set(notes) };
  let answer: RunAnswer;
  try {
    answer = { id, trees: texts.map((text) => runTree(read, text, known)) };
  } catch (failure) {
    answer = { id, error: String(failure) };
  }
  self.postMessage(answer);
});
