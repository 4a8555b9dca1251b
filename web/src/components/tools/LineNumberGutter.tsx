import { useEffect, useRef, type RefObject } from "react";
import type { Appearance } from "../../appearance/normalizeAppearance";
import {
  installLineNumberGutter,
  type GutterTargets,
} from "../../editor/lines/lineNumberGutter";

export interface LineNumberGutterProps {
  view: () => GutterTargets["view"] | null;
  /** The scrolling workspace element that holds the gutter. */
  workspace: RefObject<HTMLElement | null>;
  /** The editor is ready and active. */
  running: boolean;
  layout: Pick<Appearance, "zoom" | "fontSize" | "fontFamily" | "fontStyle" | "wordWrap">;
}

/** The gutter element; it draws only while its editor is ready and active. */
export function LineNumberGutter({ view, workspace, running, layout }: LineNumberGutterProps) {
  const gutter = useRef<HTMLElement>(null);
  // Read when installing, so a new getter on each render does not reinstall the gutter.
  const currentView = useRef(view);
  currentView.current = view;
  const { zoom, fontSize, fontFamily, fontStyle, wordWrap } = layout;

  useEffect(() => {
    const editor = currentView.current();
    const area = workspace.current;
    const element = gutter.current;
    if (!running || editor === null || area === null || element === null) return;
    if (!area.contains(element)) return;
    return installLineNumberGutter({ view: editor, gutter: element, workspace: area });
    // Reinstalled when a font or zoom change moves every line.
  }, [workspace, running, zoom, fontSize, fontFamily, fontStyle, wordWrap]);

  return <aside ref={gutter} className="line-number-gutter" aria-hidden="true" />;
}
