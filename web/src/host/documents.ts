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

const VERBATIM_PREFIX = "\\\\?\\";

/** Equal keys name the same file: the host's "\\?\" prefix dropped, then lower-cased. */
export function pathKey(path: string): string {
  const bare = path.startsWith(VERBATIM_PREFIX)
    ? path.slice(VERBATIM_PREFIX.length)
    : path;
  return bare.toLowerCase();
}
