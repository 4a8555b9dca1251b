import { useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import {
  normalizeAppearance,
  type Appearance,
} from "../../../../src/appearance/normalizeAppearance";
import { DocumentEditor } from "../../../../src/components/document/DocumentEditor";
import type { EditorHandle } from "../../../../src/editor/EditorHandle";
import { DEFAULT_SEARCH_OPTIONS } from "../../../../src/editor/search/searchOptions";
import type { Document } from "../../../../src/host/types";
import "../../../../src/styles/app.css";
import type { HarnessRecord } from "./harnessState";

const input = window.__EDITOR_HARNESS__ ?? { documents: [{ markdown: "" }] };
const record: HarnessRecord = {
  ready: [],
  changes: [],
  edits: 0,
  mountedAt: performance.now(),
};
window.__editorRecord = record;
const handles = new Map<string, EditorHandle>();
window.__editorMarkdown = (index) =>
  handles.get(`doc-${index}`)?.getMarkdown() ?? "";
window.__editorPrepareSave = (index) =>
  handles.get(`doc-${index}`)?.prepareSave() ??
  Promise.reject(new Error("no editor"));

function initialDocuments(): Document[] {
  return input.documents.map((doc, index) => ({
    id: `doc-${index}`,
    path: doc.path ?? null,
    name: doc.path ? (doc.path.split("/").pop() ?? "") : "Untitled",
    markdown: doc.markdown,
    savedMarkdown: doc.savedMarkdown ?? doc.markdown,
    encoding: "UTF-8",
    lineEnding: "LF",
    savedLineEnding: null,
    diskRevision: null,
  }));
}

// The workspace shell's side of the editor contract, reduced to what a tab needs.
function Harness() {
  const [documents, setDocuments] = useState(initialDocuments);
  const [activeIndex, setActiveIndex] = useState(0);
  const [search, setSearch] = useState(DEFAULT_SEARCH_OPTIONS);
  const [appearance, setAppearance] = useState<Appearance>(() =>
    normalizeAppearance({}),
  );
  const update = (id: string, change: (doc: Document) => Document) =>
    setDocuments((docs) =>
      docs.map((doc) => (doc.id === id ? change(doc) : doc)),
    );
  window.__editorActivate = setActiveIndex;
  window.__editorAppearance = (patch) =>
    setAppearance((current) => normalizeAppearance({ ...current, ...patch }));
  const edits = useRef(0);
  return (
    <div className="quorvane-app">
      <div className="document-panels">
        {documents.map((doc, index) => (
          <section key={doc.id} role="tabpanel" hidden={index !== activeIndex}>
            <DocumentEditor
              file={doc}
              active={index === activeIndex}
              onChange={(id, markdown, name) => {
                record.changes.push({
                  id,
                  markdown,
                  name,
                  at: performance.now(),
                });
                update(id, (d) => ({
                  ...d,
                  markdown,
                  name: d.path ? d.name : name,
                }));
              }}
              onEdit={() => {
                edits.current++;
                record.edits = edits.current;
              }}
              onReady={(id, handle, markdown, savedMarkdown) => {
                handles.set(id, handle);
                record.ready.push({
                  id,
                  markdown,
                  savedMarkdown,
                  at: performance.now(),
                });
                update(id, (d) => ({ ...d, markdown, savedMarkdown }));
                return () => handles.delete(id);
              }}
              search={search}
              onSearchChange={setSearch}
              appearance={appearance}
              onAppearanceChange={(patch) =>
                setAppearance((current) =>
                  normalizeAppearance({ ...current, ...patch }),
                )
              }
              onSpellOverride={() => {}}
              onLineEndingChange={(id, lineEnding) =>
                update(id, (d) => ({
                  ...d,
                  savedLineEnding: d.savedLineEnding ?? d.lineEnding,
                  lineEnding,
                }))
              }
            />
          </section>
        ))}
      </div>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<Harness />);
