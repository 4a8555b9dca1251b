import { listen, listenAny, listenCloseRequested, type Unlisten } from "../host/shell";
import type { SessionEpoch, WindowSummary } from "../host/types";
import { stripInsertion } from "./tabDrag";
import type { Workspace } from "./Workspace";

export interface HostEventReaction {
  event: string;
  /** Registered through this instead of a plain listener. */
  subscribe?: (handler: (payload: unknown) => void) => Promise<Unlisten>;
  /** Listen whatever the target, not only to this window's and every window's events. */
  anyTarget?: boolean;
  react: (workspace: Workspace, payload: unknown) => void;
}

function isSessionEpoch(value: unknown): value is SessionEpoch {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as SessionEpoch).epoch === "number"
  );
}

/** The shell's own notices when the window moves or changes size. */
export const WINDOW_MOVED_EVENT = "kesti://move";
export const WINDOW_RESIZED_EVENT = "kesti://resize";

// The checkpoint stores the window's placement, so a move or a new size is worth one.
function placementChanged(workspace: Workspace): void {
  if (!workspace.getState().closing) workspace.checkpoints.schedule();
}

function isText(value: unknown): value is string {
  return typeof value === "string";
}

function field(payload: unknown, key: string): unknown {
  return typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>)[key] : undefined;
}

export const HOST_EVENT_REACTIONS: readonly HostEventReaction[] = [
  {
    // Every road that closes the window (its button, the window manager, Alt+F4) runs the page's flow.
    event: "kesti://close-requested",
    subscribe: (handler) => listenCloseRequested(() => handler(null)),
    react: (workspace) => void workspace.flows.closeWindow(),
  },
  {
    event: "quorvane-close-tab",
    react: (workspace, id) => {
      if (isText(id) && workspace.hasTab(id)) workspace.flows.requestTabClose(id);
    },
  },
  { event: "quorvane-close-all-tabs", react: (workspace) => workspace.flows.closeAllTabs() },
  { event: "quorvane-exit-step", react: (workspace) => workspace.flows.exitStep() },
  {
    event: "quorvane-prepare-transfer",
    react: (workspace, payload) => {
      const token = field(payload, "token");
      if (typeof token === "number") void workspace.flows.answerTransfer(token);
    },
  },
  {
    event: "quorvane-native-drop",
    react: (workspace, payload) => {
      const source = field(payload, "source");
      const id = field(payload, "id");
      const x = field(payload, "x");
      if (isText(source) && isText(id) && typeof x === "number") workspace.flows.nativeDrop(source, id, stripInsertion(x).before);
    },
  },
  {
    event: "quorvane-drop",
    react: (workspace, payload) => {
      const id = field(payload, "id");
      const target = field(payload, "target");
      const before = field(payload, "before");
      if (isText(id) && isText(target) && (before === null || isText(before)))
        void workspace.flows.moveTabs(id, target, before, null);
    },
  },
  { event: WINDOW_MOVED_EVENT, react: placementChanged },
  { event: WINDOW_RESIZED_EVENT, react: placementChanged },
  {
    // Sent to every window: only the page holding the tab acts.
    event: "quorvane-activate-tab",
    react: (workspace, id) => {
      const { busy, closing } = workspace.getState();
      if (busy || closing || typeof id !== "string") return;
      if (workspace.hasTab(id)) workspace.activate(id);
    },
  },
  {
    event: "quorvane-windows",
    anyTarget: true,
    react: (workspace, windows) => {
      if (Array.isArray(windows)) workspace.windowsChanged(windows as WindowSummary[]);
    },
  },
  {
    // The hub's merged session after a transfer.
    event: "quorvane-session",
    react: (workspace, payload) => {
      if (isSessionEpoch(payload)) workspace.sessionReplaced(payload.epoch, payload.session);
    },
  },
  {
    event: "quorvane-transfer-cancelled",
    react: (workspace, token) => {
      if (typeof token === "number") workspace.transferCancelled(token);
    },
  },
];

/**
 * Registers the reactions; answers the operation that
 * removes them all. A registration that completes after removal is undone at once.
 */
export function listenToHost(
  workspace: Workspace,
  reactions: readonly HostEventReaction[] = HOST_EVENT_REACTIONS,
): () => void {
  let removed = false;
  const registered: Unlisten[] = [];
  for (const { event, anyTarget, subscribe: own, react } of reactions) {
    const registering = own
      ? own((payload) => react(workspace, payload))
      : (anyTarget ? listenAny : listen)(event, (received) => react(workspace, received.payload));
    registering.then(
      (unlisten) => {
        if (removed) unlisten();
        else registered.push(unlisten);
      },
      (failure: unknown) => {
        if (!removed) workspace.report(failure);
      },
    );
  }
  return () => {
    removed = true;
    for (const unlisten of registered.splice(0)) unlisten();
  };
}
