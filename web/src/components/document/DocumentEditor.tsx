import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type ReactNode,
} from "react";
import type { ActionBinding } from "../../actions/actionTable";
import type { EditActionId } from "../../actions/pageActions";
import type { Appearance } from "../../appearance/normalizeAppearance";
import type { TableCommand } from "../../editor/commands/tableCommands";
import type { EditorHandle } from "../../editor/EditorHandle";
import type {
  EditorSession,
  FormatAction,
  PrintDocument,
} from "../../editor/EditorSession";
import {
  EMPTY_FORMATTING,
  sameFormatting,
  type FormattingState,
} from "../../editor/formattingState";
import type { SearchOptions } from "../../editor/search/searchOptions";
import { useGoToLine } from "../tools/useGoToLine";
import { goToHeading } from "../../editor/outline/goToHeading";
import { printDocument } from "../../editor/print/printDocument";
import { hasFarRuns } from "../../editor/source/farRuns";
import { remeasureCodeBlocks } from "../../editor/nodeViews/codeBlockLayout";
import { useSearchPane } from "../tools/useSearchPane";
import { useSpelling, type Spelling } from "../../hooks/useSpelling";
import { TITLE_WORDS, tabTitleFromText } from "../../editor/tabTitleFromText";
import { isModified } from "../../host/documents";
import type { Document } from "../../host/types";
import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { FontDialog } from "../FontDialog";
import { GoToLineDialog } from "../tools/GoToLineDialog";
import { LineNumberGutter } from "../tools/LineNumberGutter";
import { OutlinePanel } from "../tools/OutlinePanel";
import { SearchPanel } from "../tools/SearchPanel";
import { StatusBar } from "../tools/StatusBar";
import { SpellingMenu } from "../spelling/SpellingMenu";
import { SpellingSettingsDialog } from "../spelling/SpellingSettingsDialog";
import { ViewMenu } from "../ViewMenu";
import { canvasClass, canvasStyle } from "./canvasStyle";
import { dateTimeText } from "./dateTimeText";
import { EditMenu, type EditCommands, type LineEndingChoice } from "./EditMenu";
import type { EditorKeyAction } from "./editorKeys";
import { EditorToolbar } from "./EditorToolbar";
import { FormattingTools } from "./FormattingTools";
import { LinkDialog, type LinkDialogValue } from "./LinkDialog";
import { TableMenu } from "./TableMenu";
import { useEditorKeys } from "./useEditorKeys";
import { useEditorSession } from "./useEditorSession";
import { useEditorStatistics } from "./useEditorStatistics";
import { useWindowTitle } from "./useWindowTitle";

export const PASTE_FAILED_MESSAGE =
  "Clipboard access was unavailable. Press Ctrl+V to paste.";
export const LOADING_TEXT = "Opening your quorvane…";

export interface DocumentEditorProps {
  file: Document;
  /** This tab is the active one and the window is neither busy nor closing. */
  active: boolean;
  onChange: (id: string, markdown: string, name: string) => void;
  onEdit: () => void;
  onReady: (
    id: string,
    handle: EditorHandle,
    markdown: string,
    savedMarkdown: string,
  ) => () => void;
  search: SearchOptions;
  onSearchChange: (options: SearchOptions) => void;
  appearance: Appearance;
  onAppearanceChange: (patch: Partial<Appearance>) => void;
  spellOverride?: boolean;
  onSpellOverride: (value?: boolean) => void;
  /** The window's File menu; only the active tab's editor gets it. */
  fileMenu?: ReactNode;
  onLineEndingChange: (id: string, lineEnding: LineEndingChoice) => void;
  /** How `print` lays the document out; the print article of the printing module by default. */
  printDocument?: PrintDocument;
}

/** One tab's editing surface with its toolbar, menus, dialogs and message lines. */
export function DocumentEditor(props: DocumentEditorProps) {
  const { file, active, appearance, onAppearanceChange } = props;
  const element = useRef<HTMLDivElement>(null);
  const workspaceElement = useRef<HTMLElement>(null);
  // Set as soon as the editor has loaded, before the ready render, so the tools
  // reach the view from the first update on.
  const sessionRef = useRef<EditorSession | null>(null);
  const [alert, setAlert] = useState("");
  const [formatting, setFormatting] =
    useState<FormattingState>(EMPTY_FORMATTING);
  const [inTable, setInTable] = useState(false);
  const [linkDialog, setLinkDialog] = useState<LinkDialogValue | null>(null);
  const [fontDialogOpen, setFontDialogOpen] = useState(false);
  const [spellingSettingsOpen, setSpellingSettingsOpen] = useState(false);
  // Made after the session hook below; the editor asks for its plug-ins only once mounted.
  const spellingPlugin = useRef<Spelling["plugin"]>(null);
  const latest = useRef(props);
  latest.current = props;
  const statistics = useEditorStatistics();

  const view = useCallback(() => sessionRef.current?.view ?? null, []);
  const focusEditor = useCallback(() => sessionRef.current?.focus(), []);
  const searchPane = useSearchPane({
    view,
    search: props.search,
    onSearchChange: props.onSearchChange,
    focusEditor,
  });
  const goTo = useGoToLine(view, focusEditor);

  // The parts of the debounced update that depend on the selection.
  const showSelectionState = useCallback((session: EditorSession) => {
    setInTable(session.inTable());
    const next = session.formatting();
    setFormatting((kept) => (sameFormatting(kept, next) ? kept : next));
  }, []);

  const session = useEditorSession({
    element,
    id: file.id,
    markdown: file.markdown,
    savedMarkdown: file.savedMarkdown,
    onEdit: () => latest.current.onEdit(),
    onReady: (...args) => latest.current.onReady(...args),
    alert: setAlert,
    printDocument: (...args) =>
      (latest.current.printDocument ?? printDocument)(...args),
    plugins: {
      search: searchPane.plugin,
      spelling: () => spellingPlugin.current!(),
    },
    onLoaded: (editor) => {
      sessionRef.current = editor;
      // A large note's counts and outline go through all of its text: after its first
      // frame, which then comes that much sooner.
      if (!hasFarRuns(editor.view.state.doc)) statistics.update(editor, true);
      else
        requestAnimationFrame(() =>
          setTimeout(() => {
            if (!editor.view.isDestroyed) statistics.update(editor, true);
          }),
        );
      showSelectionState(editor);
    },
    onSettled: (editor, documentChanged) => {
      statistics.update(editor, documentChanged);
      if (documentChanged) {
        searchPane.clearFeedback(editor.view.state.doc);
        const { id } = latest.current.file;
        latest.current.onChange(
          id,
          editor.getMarkdown(),
          tabTitleFromText(editor.leadingText(TITLE_WORDS)),
        );
      }
      showSelectionState(editor);
    },
  });
  const ready = session !== null;
  const spelling = useSpelling({
    view,
    ready,
    active,
    appearance,
    onAppearanceChange,
    spellOverride: props.spellOverride,
    onSpellOverride: (value) => latest.current.onSpellOverride(value),
    focusEditor,
  });
  spellingPlugin.current = spelling.plugin;

  useWindowTitle(active, file.name, isModified(file), setAlert);

  useEffect(() => {
    if (ready && active) session.focus();
  }, [ready, active, session]);

  const { zoom, fontSize, fontFamily, fontStyle, wordWrap } = appearance;
  useEffect(() => {
    if (session !== null) remeasureCodeBlocks(session.view);
  }, [session, zoom, fontSize, fontFamily, fontStyle, wordWrap]);

  const focus = () => session?.focus();
  // After a dialog: its modal state would refuse the focus while it is still open.
  const focusAfterDialog = () => requestAnimationFrame(focus);

  const run = (action: FormatAction) => {
    if (session === null) return;
    closeOpenMenus();
    session.run(action);
    session.focus();
  };

  const setLevel = (level: number) => {
    if (session === null) return;
    closeOpenMenus();
    session.setLevel(level);
    session.focus();
  };

  const openLink = () => {
    if (session !== null) setLinkDialog(session.linkTarget());
  };

  const closeLink = () => {
    setLinkDialog(null);
    focusAfterDialog();
  };

  const dateTime = () => {
    if (session === null) return;
    closeOpenMenus();
    session.insertText(dateTimeText());
    session.focus();
  };

  // The clipboard entries close the menus and return the focus before they act.
  const clipboard = (act: (editor: EditorSession) => void) => () => {
    if (session === null) return;
    closeOpenMenus();
    session.focus();
    act(session);
  };

  const commands: EditCommands = {
    undo: () => run("undo"),
    redo: () => run("redo"),
    clearFormatting: () => run("clear"),
    dateTime,
    cut: clipboard(() => document.execCommand("cut")),
    copy: clipboard(() => document.execCommand("copy")),
    deleteSelection: clipboard((editor) => editor.deleteSelection()),
    selectAll: clipboard((editor) => editor.selectAll()),
    find: () => searchPane.openPane(false),
    replace: () => searchPane.openPane(true),
    findNext: () => searchPane.findNext(),
    findPrevious: () => searchPane.findPrevious(),
    goToLine: () => goTo.open(),
    paste: clipboard((editor) => {
      const reading = navigator.clipboard?.readText();
      if (reading === undefined) {
        setAlert(PASTE_FAILED_MESSAGE);
        return;
      }
      reading.then(
        (text) => editor.pasteText(text),
        () => setAlert(PASTE_FAILED_MESSAGE),
      );
    }),
  };

  const editActions: Record<EditActionId, ActionBinding> = {
    ...(Object.fromEntries(
      Object.entries(commands).map(([id, run]) => [id, { enabled: ready, run }]),
    ) as Record<keyof EditCommands, ActionBinding>),
    spellingSettings: {
      enabled: true,
      run: () => {
        closeOpenMenus();
        setSpellingSettingsOpen(true);
      },
    },
  };

  const perform = (action: EditorKeyAction) => {
    // Every key acts on the loaded editor; before that it only loses its default.
    if (session === null) return;
    switch (action.kind) {
      case "strike":
        return run("strike");
      case "codeBlock":
        return run("codeBlock");
      case "heading":
        return setLevel(action.level);
      case "link":
        return openLink();
      case "dateTime":
        return dateTime();
      case "find":
        return searchPane.openPane(false);
      case "replace":
        return searchPane.openPane(true);
      case "goto":
        return goTo.open();
      // F3 and Shift+F3 also show the pane, in the mode it had last.
      case "findNext":
        return searchPane.findNext(true);
      case "findPrevious":
        return searchPane.findPrevious(true);
    }
  };

  useEditorKeys({
    active,
    surface: () => session?.view.dom ?? null,
    linkDialogOpen: linkDialog !== null,
    perform,
  });

  const insertTable = (rows: number, columns: number) => {
    session?.insertTable(rows, columns);
    focus();
    // From the Insert table dialog the focus can only move once it has closed.
    focusAfterDialog();
  };

  const editTable = (command: TableCommand) => {
    session?.table(command);
    focus();
  };

  return (
    <div className="quorvane-shell">
      <EditorToolbar
        menus={
          <>
            {props.fileMenu}
            <EditMenu
              actions={editActions}
              lineEnding={file.lineEnding}
              onLineEndingChange={(lineEnding) =>
                latest.current.onLineEndingChange(
                  latest.current.file.id,
                  lineEnding,
                )
              }
              spellcheck={appearance.spellcheck}
              onSpellcheckChange={(spellcheck) =>
                onAppearanceChange({ spellcheck })
              }
            />
            <ViewMenu
              value={appearance}
              change={onAppearanceChange}
              openFont={() => setFontDialogOpen(true)}
            />
          </>
        }
        formatting={
          <FormattingTools
            ready={ready}
            formatting={formatting}
            run={run}
            setLevel={setLevel}
            openLink={openLink}
          />
        }
        table={
          <TableMenu
            ready={ready}
            inTable={inTable}
            insert={insertTable}
            edit={editTable}
          />
        }
      />
      {searchPane.open && <SearchPanel {...searchPane.panel} />}
      <div className="editor-and-outline">
        {appearance.outlineVisible && (
          <OutlinePanel
            headings={statistics.headings}
            dock={appearance.outlineDock}
            changeDock={(outlineDock) => onAppearanceChange({ outlineDock })}
            close={() => onAppearanceChange({ outlineVisible: false })}
            go={(position, index) => {
              const editor = view();
              if (editor !== null) goToHeading(editor, position, index);
            }}
            family={appearance.fontFamily}
            width={appearance.outlineWidth}
            changeWidth={(outlineWidth) => onAppearanceChange({ outlineWidth })}
            wordWrap={appearance.outlineWordWrap}
            changeWordWrap={(outlineWordWrap) =>
              onAppearanceChange({ outlineWordWrap })
            }
          />
        )}
        <main ref={workspaceElement} className="quorvane-workspace">
          {(spelling.shownMessage !== "" || alert !== "" || !ready) && (
            <div className="workspace-messages">
              {spelling.shownMessage !== "" && (
                <p role="status" className="quorvane-error spelling-status">
                  Spellcheck: {spelling.shownMessage}
                </p>
              )}
              {alert !== "" && (
                <p role="alert" className="quorvane-error">
                  {alert}
                </p>
              )}
              {!ready && alert === "" && (
                <p role="status" className="quorvane-loading">
                  {LOADING_TEXT}
                </p>
              )}
            </div>
          )}
          <div
            className={canvasClass(appearance)}
            style={canvasStyle(appearance)}
          >
            {appearance.lineNumbers && (
              <LineNumberGutter
                view={view}
                workspace={workspaceElement}
                running={ready && active}
                layout={appearance}
              />
            )}
            <div ref={element} className="quorvane-editor" />
          </div>
        </main>
      </div>
      {appearance.statusBar && (
        <StatusBar
          {...statistics.counts}
          {...statistics.selection}
          zoom={appearance.zoom}
          encoding={file.encoding}
          lineEnding={file.lineEnding}
          resetZoom={() => onAppearanceChange({ zoom: 100 })}
        />
      )}
      {goTo.value !== null && (
        <GoToLineDialog {...goTo.value} go={goTo.go} cancel={goTo.cancel} />
      )}
      {linkDialog !== null && (
        <LinkDialog
          value={linkDialog}
          apply={(text, address) => {
            session?.applyLink(text, address);
            closeLink();
          }}
          cancel={closeLink}
        />
      )}
      {spelling.menu !== null && <SpellingMenu {...spelling.menu} />}
      {spellingSettingsOpen && (
        <SpellingSettingsDialog
          appearance={appearance}
          change={onAppearanceChange}
          close={() => {
            setSpellingSettingsOpen(false);
            focusAfterDialog();
          }}
        />
      )}
      {fontDialogOpen && (
        <FontDialog
          value={appearance}
          apply={(patch) => {
            onAppearanceChange(patch);
            setFontDialogOpen(false);
          }}
          close={() => setFontDialogOpen(false)}
        />
      )}
    </div>
  );
}
