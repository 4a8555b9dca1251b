import { useEffect, useState, type ReactNode } from "react";
import type { Appearance } from "../../appearance/normalizeAppearance";
import type { Workspace, WorkspaceState } from "../../workspace/Workspace";
import { editorModule, loadedEditorModule } from "./editorModule";

export interface DocumentPanelsProps {
  workspace: Workspace;
  state: WorkspaceState;
  appearance: Appearance;
  changeAppearance: (patch: Partial<Appearance>) => void;
  fileMenu: ReactNode;
}

/** One editor per tab, all mounted; only the active tab's panel is shown. */
export function DocumentPanels(props: DocumentPanelsProps) {
  const { workspace, state } = props;
  const { session } = state;
  const held = state.busy || state.closing;
  const [module, setModule] = useState(loadedEditorModule);
  useEffect(() => {
    if (module === null) void editorModule.then(setModule);
  }, [module]);
  const DocumentEditor = module?.DocumentEditor;
  return (
    <div className="document-panels" inert={held}>
      {session.documents.map((document) => {
        const shown = document.id === session.activeId;
        return (
          <section
            key={document.id}
            role="tabpanel"
            id={`document-${document.id}`}
            hidden={!shown}
          >
            {DocumentEditor && (
              <DocumentEditor
                file={document}
                active={shown && !held}
                onChange={(id, markdown, name) => workspace.editorChange(id, markdown, name)}
                onEdit={() => workspace.editorEdit()}
                onReady={(id, handle, markdown, saved) =>
                  workspace.editorReady(id, handle, markdown, saved)
                }
                search={state.search}
                onSearchChange={(options) => workspace.searchChange(options)}
                appearance={props.appearance}
                onAppearanceChange={props.changeAppearance}
                spellOverride={state.spellOverrides[document.id]}
                onSpellOverride={(value) => workspace.setSpellOverride(document.id, value)}
                fileMenu={shown ? props.fileMenu : undefined}
                onLineEndingChange={(id, lineEnding) => workspace.lineEndingChange(id, lineEnding)}
              />
            )}
          </section>
        );
      })}
    </div>
  );
}
