import { useEffect, useState, useSyncExternalStore } from "react";
import { editorModule } from "../components/workspace/editorModule";
import { connectToHost } from "./connectToHost";
import { Workspace, type WorkspaceState } from "./Workspace";

/** The page's one Workspace, connected when the page mounts and disposed when it goes away. */
export function useWorkspace(): { workspace: Workspace; state: WorkspaceState } {
  const [workspace] = useState(() => new Workspace());
  const state = useSyncExternalStore(workspace.subscribe, workspace.getState);
  useEffect(() => {
    const connection = connectToHost(workspace, undefined, editorModule);
    return () => {
      connection.disconnect();
      workspace.dispose();
    };
  }, [workspace]);
  return { workspace, state };
}
