// What the editor harness page and the tests that drive it share through the window.

export interface HarnessInput {
  /** One document per tab; the first is active. */
  documents: { markdown: string; savedMarkdown?: string; path?: string }[];
}

export interface HarnessRecord {
  ready: { id: string; markdown: string; savedMarkdown: string; at: number }[];
  changes: { id: string; markdown: string; name: string; at: number }[];
  edits: number;
  /** Milliseconds from handing the documents to the editors until mounting started. */
  mountedAt: number;
}

declare global {
  interface Window {
    __EDITOR_HARNESS__?: HarnessInput;
    __editorRecord?: HarnessRecord;
    __editorMarkdown?: (index: number) => string;
    __editorActivate?: (index: number) => void;
    /** Changes the appearance all editors share, as the settings would. */
    __editorAppearance?: (patch: { zoom?: number }) => void;
    __editorPrepareSave?: (index: number) => Promise<void>;
  }
}
