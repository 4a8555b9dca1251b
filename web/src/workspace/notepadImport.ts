import { nativeBridge } from "../host/bridge";
import { pathKey } from "../host/documents";
import { inHost } from "../host/shell";
import type { Document, NotepadImportResult } from "../host/types";
import type { Workspace } from "./Workspace";

export const IMPORT_FAILED = "Notepad import could not finish: ";
export const IMPORT_FAILED_END = ". Original Notepad files were not changed.";
export const CLOSE_NOTEPAD = " Close Notepad before retrying to include its latest edits.";

const EMPTY_RESULT: NotepadImportResult = {
  documents: [],
  keys: [],
  warnings: [],
  backupFolder: null,
};

export interface ImportMerge {
  documents: Document[];
  added: number;
  reordered: boolean;
}

const hasPath = (d: Document): d is Document & { path: string } =>
  typeof d.path === "string" && d.path !== "";

/**
 * Appends the answered documents that no open tab has already (same id, or same path
 * key), then puts every answered document that is in the list into the answer's order
 * among the positions those documents hold; the other tabs keep theirs.
 */
export function mergeImported(
  open: readonly Document[],
  answered: readonly Document[],
): ImportMerge {
  const documents = [...open];
  let added = 0;
  for (const document of answered) {
    const duplicate = documents.some(
      (tab) =>
        tab.id === document.id ||
        (hasPath(tab) && hasPath(document) && pathKey(tab.path) === pathKey(document.path)),
    );
    if (duplicate) continue;
    documents.push(document);
    added++;
  }
  const rank = new Map<string, number>();
  answered.forEach((d, index) => {
    if (!rank.has(d.id)) rank.set(d.id, index);
  });
  const positions: number[] = [];
  documents.forEach((d, index) => {
    if (rank.has(d.id)) positions.push(index);
  });
  const sorted = positions
    .map((index) => documents[index]!)
    .sort((a, b) => rank.get(a.id)! - rank.get(b.id)!);
  const before = documents.map((d) => d.id);
  positions.forEach((index, i) => {
    documents[index] = sorted[i]!;
  });
  const reordered = documents.some((d, i) => d.id !== before[i]);
  return { documents, added, reordered };
}

/** The message line after an import, or null when there is nothing to say. */
export function importMessage(
  answer: NotepadImportResult,
  added: number,
  force: boolean,
): string | null {
  const warnings = answer.warnings ?? [];
  if (added === 0 && warnings.length === 0 && !force) return null;
  let text = `Imported ${added} Notepad tab${added === 1 ? "" : "s"}.`;
  if (answer.backupFolder)
    text += ` Original recovery files were copied to ${answer.backupFolder}.`;
  if (warnings.length > 0) text += ` ${warnings.join("; ")}`;
  return text + CLOSE_NOTEPAD;
}

/**
 * Brings Notepad's unsaved tabs into the window: automatically once after the restore
 * (force false) and from the File menu (force true). Keys are recorded only after the
 * checkpoint holds the new tabs, so a failure before that offers them again next time.
 */
export async function importFromNotepad(
  workspace: Workspace,
  force = false,
): Promise<void> {
  if (!inHost() || workspace.isGone) return;
  const { busy, closing } = workspace.getState();
  if (busy || closing) return;
  workspace.setBusy(true);
  try {
    const answer = (await nativeBridge.importNotepad(force)) ?? EMPTY_RESULT;
    const answered = answer.documents ?? [];
    const { session } = workspace.getState();
    const merged = mergeImported(session.documents, answered);
    if (merged.added > 0 || merged.reordered) {
      workspace.setSession({
        ...workspace.getState().session,
        documents: merged.documents,
        activeId: merged.documents.at(-1)!.id,
      });
      await workspace.checkpoints.flush();
    }
    await nativeBridge.finishImport(answer.keys ?? []);
    const message = importMessage(answer, merged.added, force);
    if (message !== null) workspace.report(message);
  } catch (failure) {
    workspace.report(`${IMPORT_FAILED}${String(failure)}${IMPORT_FAILED_END}`);
  } finally {
    workspace.setBusy(false);
  }
}
