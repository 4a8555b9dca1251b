import { createRoot, type Root } from "react-dom/client";
import { App } from "./App";
import { DragPreview, type DragPreviewProps } from "./components/DragPreview";

declare global {
  interface Window {
    /** Set by the host, before any page script runs, only in the tab-preview window. */
    __QUORVANE_DRAG_PREVIEW__?: DragPreviewProps;
  }
}

export const MISSING_ROOT_MESSAGE = "Quorvane root element is missing";

/** Renders the tab preview when the host asked for it, otherwise the application. */
export function mountPage(): Root {
  const element = document.getElementById("root");
  if (element === null) throw new Error(MISSING_ROOT_MESSAGE);
  const preview = window.__QUORVANE_DRAG_PREVIEW__;
  const root = createRoot(element);
  root.render(
    preview == null ? (
      <App />
    ) : (
      <DragPreview title={preview.title} dark={preview.dark} />
    ),
  );
  return root;
}
