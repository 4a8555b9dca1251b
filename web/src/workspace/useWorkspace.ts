import { useEffect, useState, useSyncExternalStore } from "react";
import { Workspace, type WorkspaceState } from "./Workspace";

/** The page's one Workspace, started when the page mounts and disposed when it goes away. */
export function useWorkspace(): { workspace: Workspace; state: WorkspaceState } {
  const [workspace] = useState(() => new Workspace());
  const state = useSyncExternalStore(workspace.subscribe, workspace.getState);
  useEffect(() => {
    void workspace.start();
    return () => workspace.dispose();
  }, [workspace]);
  return { workspace, state };
}
