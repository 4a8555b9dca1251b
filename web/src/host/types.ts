// Records exchanged with the host, in the host's key order.

export interface Document {
  id: string;
  path?: string | null;
  name: string;
  markdown: string;
  savedMarkdown: string;
  encoding: string;
  lineEnding: string;
  savedLineEnding?: string | null;
  diskRevision?: string | null;
}

export interface Layout {
  x: number;
  y: number;
  width: number;
  height: number;
  maximized: boolean;
}

export interface Session {
  documents: Document[];
  activeId: string;
  layout?: Layout | null;
}

export interface TabInfo {
  id: string;
  name: string;
}

export interface WindowSummary {
  label: string;
  number: number;
  tabs: TabInfo[];
  activeId: string;
}

export interface SessionEpoch {
  session: Session | null;
  epoch: number;
}

export interface CheckpointArgs {
  session: Session;
  epoch: number;
}

/** A checkpoint's document may leave out the saved text that the window's snapshot holds for it. */
export type CheckpointDocument = Omit<Document, "savedMarkdown"> & { savedMarkdown?: string };

/** What a checkpoint sends: the live session, less the saved texts the host holds. */
export interface CheckpointMessage {
  session: Omit<Session, "documents"> & { documents: CheckpointDocument[] };
  epoch: number;
}

export interface DocumentSaveResult {
  document: Document;
  warning: string | null;
}

export interface LaunchFileResult {
  document: Document | null;
  error: string | null;
}

export interface WindowCloseStart {
  token: number;
  needsPrompt: boolean;
}

export interface WindowDocumentsSaveResult {
  session: Session;
  error: string | null;
}

export interface TransferResult {
  source: SessionEpoch;
  closeSource: boolean;
}

export interface DropTarget {
  target: string | null;
  x: number;
  titleBar: boolean;
  outside: boolean;
  screenX: number;
  screenY: number;
}

export interface SpellingIssue {
  start: number;
  length: number;
  replacement: string | null;
}

export interface SpellingLanguages {
  supported: string[];
  default: string;
}

export interface RichClipboardContent {
  html: string;
  rtf: string;
}

export interface NotepadImportResult {
  documents: Document[];
  keys: string[];
  warnings: string[];
  backupFolder: string | null;
}

/** A point in the window, for placing a new window after a tab drag. */
export type Point = readonly [number, number];
