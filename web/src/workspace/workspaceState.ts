import type { SearchOptions } from "../editor/search/searchOptions";
import type { Session, WindowSummary } from "../host/types";

/** What one window's page shows; the Workspace is the only writer. */
export interface WorkspaceState {
  label: string;
  session: Session;
  epoch: number;
  windows: WindowSummary[];
  /** Per-tab spelling switch; a missing id follows the appearance. */
  spellOverrides: Readonly<Record<string, boolean>>;
  search: SearchOptions;
  recent: string[];
  message: string;
  ready: boolean;
  busy: boolean;
  closing: boolean;
  /** Token of a transfer this window answered as destination and still waits on. */
  pendingTransfer: number | null;
  /** The modified tab whose save prompt is showing. */
  tabPrompt: string | null;
  /** The close token while the window's save prompt is showing. */
  windowPrompt: number | null;
  /** The tab context menu: its tab and where it opened, in page pixels. */
  contextMenu: { id: string; x: number; y: number } | null;
}
