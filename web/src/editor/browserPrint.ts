import type { PrintDocument } from "./EditorSession";

/** The web view's own print of the page, used until a print layout is supplied. */
export const browserPrint: PrintDocument = async () => {
  window.print();
};
