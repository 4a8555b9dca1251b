// A page for the Chromium tests of the line-number gutter and printing: one Crepe
// editor laid out the way a tab's editor is, driven through `window.tools`.

import "@milkdown/crepe/theme/common/style.css";
import "@milkdown/crepe/theme/classic.css";
import { Crepe } from "@milkdown/crepe";
import { editorViewCtx } from "@milkdown/kit/core";
import type { EditorView } from "@milkdown/kit/prose/view";
import { useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { LineNumberGutter } from "../../../src/components/tools/LineNumberGutter";
import type { PrintOptions } from "../../../src/editor/EditorHandle";
import { lineStarts } from "../../../src/editor/lines/lineModel";
import { printDocument } from "../../../src/editor/print/printDocument";
import "../../../src/styles/app.css";

export interface ToolsPage {
  ready: Promise<void>;
  setZoom: (zoom: number) => void;
  lineCount: () => number;
  print: (options: PrintOptions, title?: string) => Promise<void>;
}

declare global {
  interface Window {
    tools: ToolsPage;
  }
}

const params = new URLSearchParams(location.search);
const markdown = params.get("markdown") ?? "";

let view: EditorView | null = null;
let setZoom: (zoom: number) => void = () => {};
let markReady: () => void = () => {};
const ready = new Promise<void>((resolve) => (markReady = resolve));

function Page() {
  const [zoom, changeZoom] = useState(100);
  const [running, setRunning] = useState(false);
  const workspace = useRef<HTMLElement>(null);
  const started = useRef(false);
  setZoom = (next) => flushSync(() => changeZoom(next));

  const editorRoot = (element: HTMLDivElement | null) => {
    if (element === null || started.current) return;
    started.current = true;
    const crepe = new Crepe({ root: element, defaultValue: markdown });
    void crepe.create().then(() => {
      view = crepe.editor.action((ctx) => ctx.get(editorViewCtx));
      setRunning(true);
      markReady();
    });
  };

  return (
    <div className="quorvane-shell" style={{ height: "100vh", display: "flex", flexDirection: "column" }}>
      {/* Stands in for the toolbar, so the workspace does not start at the window's top. */}
      <div style={{ height: 40, flex: "none" }} />
      <div className="editor-and-outline">
        <main ref={workspace} className="quorvane-workspace">
          <div
            className="quorvane-canvas"
            style={
              {
                "--editor-font": '"DejaVu Serif", serif',
                "--editor-size": "16px",
                "--editor-scale": zoom / 100,
              } as React.CSSProperties
            }
          >
            <LineNumberGutter
              view={() => view}
              workspace={workspace}
              running={running}
              // The gutter only measures again when one of these changes.
              layout={{ zoom, fontSize: 16, fontFamily: "Georgia", fontStyle: "regular", wordWrap: true }}
            />
            <div ref={editorRoot} aria-label="Markdown document" />
          </div>
        </main>
      </div>
    </div>
  );
}

window.tools = {
  ready,
  setZoom: (zoom) => setZoom(zoom),
  lineCount: () => (view ? lineStarts(view.state.doc).length : 0),
  print: (options, title) => printDocument(view!.state.doc, options, title),
};

createRoot(document.getElementById("root")!).render(<Page />);
