// The editor and the libraries under it are chunks of their own, fetched from the page's
// first moment: the tab strip and the restore do not wait for them to be read, and the
// workspace waits for them before it shows a tab, so no tab is ever drawn without its editor.
import type * as EditorModule from "../document/DocumentEditor";

let loaded: typeof EditorModule | null = null;

export const editorModule: Promise<typeof EditorModule> = import("../document/DocumentEditor").then(
  (module) => (loaded = module),
);

/** The editor module once it has loaded, else null. */
export function loadedEditorModule(): typeof EditorModule | null {
  return loaded;
}
