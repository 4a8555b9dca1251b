// Pure steps on a window's Session record; the Workspace applies them to its state.

import type { EditorHandle } from "../editor/EditorHandle";
import { createUntitledDocument, pathKey } from "../host/documents";
import type { Document, Session, SessionEpoch, TabInfo } from "../host/types";

export const EMPTY_SESSION: Session = { documents: [], activeId: "" };

function hasPath(document: Document): document is Document & { path: string } {
  return typeof document.path === "string" && document.path !== "";
}

/** The documents to show after a restore: never none, and an active id that names one. */
export function restoredSession(answer: SessionEpoch): Session {
  const stored = answer.session?.documents ?? [];
  const documents = stored.length > 0 ? stored : [createUntitledDocument()];
  const activeId = documents.some((d) => d.id === answer.session?.activeId)
    ? (answer.session?.activeId ?? "")
    : documents[0]!.id;
  return { documents, activeId };
}

/** Each registered editor's text in place of the record's. */
export function liveSession(
  session: Session,
  editors: ReadonlyMap<string, EditorHandle>,
): Session {
  return {
    ...session,
    documents: session.documents.map((document) => {
      const editor = editors.get(document.id);
      return editor === undefined
        ? document
        : { ...document, markdown: editor.getMarkdown() };
    }),
  };
}

/** Changes one tab; the other tabs and the rest of the record stay. */
export function updateDocument(
  session: Session,
  id: string,
  change: (document: Document) => Document,
): Session {
  return {
    ...session,
    documents: session.documents.map((d) => (d.id === id ? change(d) : d)),
  };
}

export function appendUntitled(session: Session): Session {
  const document = createUntitledDocument();
  return {
    documents: [...session.documents, document],
    activeId: document.id,
  };
}

/**
 * Adds opened or launched documents: a file that already has a tab (same path key) only
 * re-activates that tab, which keeps its own text; every other document gets a fresh id.
 */
export function addDocuments(
  session: Session,
  incoming: readonly Document[],
): Session {
  const documents = [...session.documents];
  let activeId = session.activeId;
  for (const document of incoming) {
    const open = hasPath(document)
      ? documents.find(
          (tab) => hasPath(tab) && pathKey(tab.path) === pathKey(document.path),
        )
      : undefined;
    if (open !== undefined) {
      activeId = open.id;
      continue;
    }
    const added = { ...document, id: crypto.randomUUID() };
    documents.push(added);
    activeId = added.id;
  }
  return { documents, activeId };
}

/** The paths to record as recently opened, dropped duplicates included. */
export function pathsOf(documents: readonly Document[]): string[] {
  return documents.filter(hasPath).map((d) => d.path);
}

/**
 * A finished save: the tab takes the file's identity from the answer and counts as saved
 * for what was sent, so text typed meanwhile keeps it modified.
 */
export function markSaved(
  document: Document,
  sent: Document,
  answered: Document,
): Document {
  return {
    ...document,
    path: answered.path,
    name: answered.name,
    diskRevision: answered.diskRevision,
    savedMarkdown: sent.markdown,
    savedLineEnding: sent.lineEnding,
  };
}

export function changeLineEnding(
  document: Document,
  lineEnding: string,
): Document {
  return {
    ...document,
    savedLineEnding: document.savedLineEnding ?? document.lineEnding,
    lineEnding,
  };
}

/** The editor's text; a document without a file is named after its text. */
export function changeText(
  document: Document,
  markdown: string,
  suggestedName: string,
): Document {
  return {
    ...document,
    markdown,
    name: hasPath(document) ? document.name : suggestedName,
  };
}

export function tabInfos(session: Session): TabInfo[] {
  return session.documents.map(({ id, name }) => ({ id, name }));
}

/** The file name part of a path, for the recent-files list. */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("\\"), path.lastIndexOf("/")) + 1);
}
