import { useCallback, useState } from "react";
import { PageSetupDialog } from "./components/PageSetupDialog";
import { DocumentPanels } from "./components/workspace/DocumentPanels";
import type { ActionBinding } from "./actions/actionTable";
import type { FileActionId } from "./actions/pageActions";
import { FileMenu } from "./components/workspace/FileMenu";
import { TabCloseDialog, WindowCloseDialog } from "./components/workspace/CloseDialogs";
import { MessageLine } from "./components/workspace/MessageLine";
import { TabContextMenu } from "./components/workspace/TabContextMenu";
import { TabNavigator } from "./components/workspace/TabNavigator";
import { nativeBridge } from "./host/bridge";
import { displayName, isModified } from "./host/documents";
import { inHost } from "./host/shell";
import { TabStrip } from "./components/workspace/TabStrip";
import { useAppearance } from "./hooks/useAppearance";
import { useDialogKeyboard } from "./hooks/useDialogKeyboard";
import { useMenuBehaviour } from "./hooks/useMenuBehaviour";
import { showNativeMenu } from "./menus/nativeMenu";
import { importFromNotepad } from "./workspace/notepadImport";
import { useFileKeys } from "./workspace/useFileKeys";
import { useWorkspace } from "./workspace/useWorkspace";

export const LOADING_TEXT = "Restoring your quorvane…";

/** The workspace page of one window: its tabs, their editors and the File menu. */
export function App() {
  const { workspace, state } = useWorkspace();
  const report = useCallback((failure: unknown) => workspace.report(failure), [workspace]);
  const { appearance, changeAppearance, flushAppearance } = useAppearance(report);
  workspace.flushAppearance = flushAppearance;
  const flows = workspace.flows;
  const [pageSetupOpen, setPageSetupOpen] = useState(false);
  useDialogKeyboard();
  // Menus that would not fit below their opener are shown natively, in the host only.
  useMenuBehaviour(inHost() ? showNativeMenu : undefined);

  const unavailable = !state.ready || state.busy;
  const host = inHost();
  const action = (enabled: boolean, run: () => void): ActionBinding => ({ enabled, run });
  const actions: Record<FileActionId, ActionBinding> = {
    newTab: action(!unavailable, () => workspace.newTab()),
    newWindow: action(host && !state.busy && !state.closing, () => void flows.newWindow()),
    open: action(!unavailable, () => void workspace.open()),
    save: action(!unavailable, () => void workspace.save()),
    saveAs: action(!unavailable, () => void workspace.save(undefined, true)),
    saveAll: action(!unavailable, () => void workspace.saveAll()),
    pageSetup: action(!unavailable, () => setPageSetupOpen(true)),
    print: action(!unavailable, () => void workspace.print(appearance)),
    closeTab: action(!unavailable, () => flows.requestTabClose(state.session.activeId)),
    closeAllTabs: action(!unavailable, () => flows.closeAllTabs()),
    closeWindow: action(host && !state.busy, () => void flows.closeWindow()),
    exit: action(host && !state.busy, () => flows.exit()),
    importNotepad: action(host && !unavailable, () => void importFromNotepad(workspace, true)),
  };
  const live = state.tabPrompt !== null || state.windowPrompt !== null ? workspace.liveSession() : state.session;
  const prompted = live.documents.find((d) => d.id === state.tabPrompt);
  const menuTab = state.contextMenu && state.session.documents.find((d) => d.id === state.contextMenu?.id);
  const closeMenu = () => workspace.closeTabMenu();
  useFileKeys(actions, workspace.dialogOpen);

  return (
    <div className="quorvane-app" aria-busy={state.busy || state.closing}>
      <TabStrip
        label={state.label}
        session={state.session}
        windows={state.windows}
        canAddTab={state.ready && !state.busy}
        activate={(id) => workspace.activate(id)}
        newTab={actions.newTab.run}
        blocked={state.busy || state.closing}
        reorder={(id, before) => workspace.reorderTab(id, before)}
        moveToNewWindow={(id, position) => void flows.moveTabs(id, null, null, position)}
        hideMenu={closeMenu}
        report={report}
        navigator={
          <TabNavigator
            label={state.label}
            session={state.session}
            windows={state.windows}
            disabled={!state.ready || state.busy || state.closing}
            dialogOpen={workspace.dialogOpen}
            choose={(item) => {
              if (item.label === state.label) workspace.activate(item.id);
              else nativeBridge.activateTab(item.label, item.id).catch(report);
            }}
            closeTab={(item) => {
              if (item.label === state.label) flows.requestTabClose(item.id);
              else nativeBridge.closeTab(item.label, item.id).catch(report);
            }}
            closeAll={() => {
              if (inHost()) nativeBridge.closeAllWindowsTabs().catch(report);
              else flows.closeAllTabs();
            }}
          />
        }
        requestClose={(id) => flows.requestTabClose(id)}
        openMenu={(id, x, y) => workspace.openTabMenu(id, x, y, window.innerWidth)}
      />
      <MessageLine message={state.message} dismiss={() => workspace.dismissMessage()} />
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
            actions={actions}
            busy={state.busy}
            closing={state.closing}
            label={state.label}
            windows={state.windows}
            recent={state.recent}
            openRecent={(path) => void workspace.open(path)}
            clearRecent={() => void workspace.clearRecent()}
            mergeInto={(label) => void flows.moveTabs(null, label, null, null)}
          />
        }
      />
      {prompted && (
        <TabCloseDialog
          name={displayName(prompted)}
          busy={state.busy}
          message={state.message}
          cancel={() => flows.cancelTabPrompt()}
          dontSave={() => flows.discardTab(prompted.id)}
          save={() => void flows.saveAndCloseTab(prompted.id)}
        />
      )}
      {state.windowPrompt !== null && (
        <WindowCloseDialog
          names={live.documents.filter(isModified).map(displayName)}
          busy={state.busy}
          message={state.message}
          cancel={() => void flows.cancelWindowPrompt()}
          dontSave={() => void flows.finishWindowPrompt(false)}
          save={() => void flows.finishWindowPrompt(true)}
        />
      )}
      {state.contextMenu && menuTab && (
        <TabContextMenu
          x={state.contextMenu.x}
          y={state.contextMenu.y}
          host={inHost()}
          label={state.label}
          windows={state.windows}
          spelling={state.spellOverrides[menuTab.id] ?? appearance.spellcheck}
          hasOverride={state.spellOverrides[menuTab.id] !== undefined}
          setSpelling={(value) => workspace.setSpellOverride(menuTab.id, value)}
          moveToNewWindow={() => void flows.moveTabs(menuTab.id, null, null, null)}
          moveTo={(label) => void flows.moveTabs(menuTab.id, label, null, null)}
          closeTab={() => flows.requestTabClose(menuTab.id)}
          close={closeMenu}
          showNative={inHost() ? showNativeMenu : undefined}
          report={report}
        />
      )}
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
