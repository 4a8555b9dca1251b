// Helpers on Document records shared by the workspace, the editor and the dialogs.

import type { Document } from "./types";

export function createUntitledDocument(): Document {
  return {
    id: crypto.randomUUID(),
    path: null,
    name: "Untitled",
    markdown: "",
    savedMarkdown: "",
    encoding: "UTF-8",
    lineEnding: "LF",
    savedLineEnding: "LF",
    diskRevision: null,
  };
}

/** The host's rule too: the text changed, or the line ending changed from a known one. */
export function isModified(document: Document): boolean {
  if (document.markdown !== document.savedMarkdown) return true;
  const saved = document.savedLineEnding;
  return saved !== null && saved !== undefined && saved !== document.lineEnding;
}

function hasPath(document: Document): boolean {
  return typeof document.path === "string" && document.path !== "";
}

export function displayName(document: Document): string {
  return hasPath(document) ? document.name : `${document.name}.md`;
}

/**
 * Equal keys name the same file. The host decides what the same file is: every
 * path it hands over is already its canonical form under the file system's rule
 * (on Linux, exact bytes), so the page compares the paths as they came.
 */
export function pathKey(path: string): string {
  return path;
}
