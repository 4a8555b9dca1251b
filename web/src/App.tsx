import { useCallback, useState } from "react";
import { PageSetupDialog } from "./components/PageSetupDialog";
import { DocumentPanels } from "./components/workspace/DocumentPanels";
import { FileMenu, type FileMenuActions } from "./components/workspace/FileMenu";
import { MessageLine } from "./components/workspace/MessageLine";
import { TabStrip } from "./components/workspace/TabStrip";
import { useAppearance } from "./hooks/useAppearance";
import { useDialogKeyboard } from "./hooks/useDialogKeyboard";
import { useMenuBehaviour } from "./hooks/useMenuBehaviour";
import { useFileKeys } from "./workspace/useFileKeys";
import { useWorkspace } from "./workspace/useWorkspace";

export const LOADING_TEXT = "Restoring your quorvane…";

/** The workspace page of one window: its tabs, their editors and the File menu. */
export function App() {
  const { workspace, state } = useWorkspace();
  const report = useCallback((failure: unknown) => workspace.report(failure), [workspace]);
  const { appearance, changeAppearance } = useAppearance(report);
  const [pageSetupOpen, setPageSetupOpen] = useState(false);
  useDialogKeyboard();
  useMenuBehaviour();

  const actions: FileMenuActions = {
    newTab: () => workspace.newTab(),
    open: () => void workspace.open(),
    openRecent: (path) => void workspace.open(path),
    save: () => void workspace.save(),
    saveAs: () => void workspace.save(undefined, true),
    saveAll: () => void workspace.saveAll(),
    pageSetup: () => setPageSetupOpen(true),
    print: () => void workspace.print(appearance),
    clearRecent: () => void workspace.clearRecent(),
  };
  useFileKeys(actions, workspace.dialogOpen);

  return (
    <div className="quorvane-app" aria-busy={state.busy || state.closing}>
      <TabStrip
        label={state.label}
        session={state.session}
        windows={state.windows}
        canAddTab={state.ready && !state.busy}
        activate={(id) => workspace.activate(id)}
        newTab={actions.newTab}
        report={report}
      />
      <MessageLine message={state.message} dismiss={() => workspace.update({ message: "" })} />
      {!state.ready && state.message === "" && (
        <p className="quorvane-loading">{LOADING_TEXT}</p>
      )}
      <DocumentPanels
        workspace={workspace}
        state={state}
        appearance={appearance}
        changeAppearance={changeAppearance}
        fileMenu={
          <FileMenu
            ready={state.ready}
            busy={state.busy}
            recent={state.recent}
            actions={actions}
          />
        }
      />
      {pageSetupOpen && (
        <PageSetupDialog
          value={appearance.printPage}
          apply={(printPage) => {
            changeAppearance({ printPage });
            setPageSetupOpen(false);
          }}
          close={() => setPageSetupOpen(false)}
        />
      )}
    </div>
  );
}
