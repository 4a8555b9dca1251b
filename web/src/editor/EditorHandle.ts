import type { PageSetup } from "../appearance/normalizePageSetup";
import type { FontStyle } from "../appearance/normalizeAppearance";

/** Font and page options of a print; zoom does not apply to print. */
export interface PrintOptions {
  family: string;
  size: number;
  style: FontStyle;
  page: PageSetup | null;
}

/** What each tab's editor registers with the workspace once it has loaded. */
export interface EditorHandle {
  /** The current document's Markdown, serialised once per document value. */
  getMarkdown(): string;
  /** Embeds images held under temporary addresses; rejects when one cannot be kept. */
  prepareSave(): Promise<void>;
  focus(): void;
  print(options: PrintOptions, title: string): Promise<void>;
}
