// Pure steps that take a tab out of the strip or move it within it.

import { createUntitledDocument } from "../host/documents";
import type { Session } from "../host/types";

/**
 * The session without that tab. A removed active tab hands over to the tab now at its
 * place, or to the last tab when it stood last; with `keepOne` an emptied strip gets a
 * new untitled tab (a window without the host cannot go away).
 */
export function removeTab(session: Session, id: string, keepOne: boolean): Session {
  const index = session.documents.findIndex((d) => d.id === id);
  if (index < 0) return session;
  const documents = session.documents.filter((d) => d.id !== id);
  if (documents.length === 0 && keepOne) documents.push(createUntitledDocument());
  let activeId = session.activeId;
  if (activeId === id) activeId = (documents[index] ?? documents[documents.length - 1])?.id ?? "";
  return { documents, activeId };
}

/** The tab moved in front of `before`, or last; unchanged when either id is unknown or they are equal. */
export function reorderTab(session: Session, id: string, before: string | null): Session {
  if (id === before) return session;
  const moved = session.documents.find((d) => d.id === id);
  if (moved === undefined) return session;
  if (before !== null && !session.documents.some((d) => d.id === before)) return session;
  const rest = session.documents.filter((d) => d.id !== id);
  const at = before === null ? rest.length : rest.findIndex((d) => d.id === before);
  rest.splice(at, 0, moved);
  return { ...session, documents: rest };
}
