import { nativeBridge } from "../host/bridge";
import { inHost } from "../host/shell";
import { HOST_EVENT_REACTIONS, listenToHost, type HostEventReaction } from "./hostEvents";
import { LaunchFilePoll } from "./LaunchFilePoll";
import { importFromNotepad } from "./notepadImport";
import type { Workspace } from "./Workspace";

export interface HostConnection {
  /** Settles when the workspace's start has finished. */
  started: Promise<void>;
  /** Ends the wiring; the page runs it before it disposes of the workspace. */
  disconnect(): void;
}

/**
 * Starts the window's workspace with the files named at launch and, once its tabs are
 * shown and the page runs in the host, wires it to the host: the event reactions, the launch-file poll and the one
 * Notepad import. A disconnect before the restore has finished wires nothing.
 */
export function connectToHost(
  workspace: Workspace,
  reactions: readonly HostEventReaction[] = HOST_EVENT_REACTIONS,
  tabsShown?: Promise<unknown>,
): HostConnection {
  let disconnected = false;
  let poll: LaunchFilePoll | null = null;
  let stopListening: (() => void) | null = null;
  // Nothing is taken for a page that went away: a taken file is not queued again.
  const takeLaunchFiles = () =>
    disconnected || !inHost() ? Promise.resolve([]) : nativeBridge.launchFiles();
  const started = workspace.start(() => {
    if (disconnected || !inHost()) return;
    const launchFiles = new LaunchFilePoll(workspace);
    poll = launchFiles;
    stopListening = listenToHost(workspace, [
      ...reactions,
      { event: "quorvane-open-files", react: () => void launchFiles.run() },
    ]);
    launchFiles.start();
    // The import holds the window busy; launch files it held back follow at once.
    void importFromNotepad(workspace).then(() => launchFiles.run());
  }, takeLaunchFiles, tabsShown);
  return {
    started,
    disconnect: () => {
      disconnected = true;
      poll?.stop();
      stopListening?.();
    },
  };
}
