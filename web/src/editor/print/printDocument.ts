import { DOMSerializer, type Node } from "@milkdown/kit/prose/model";
import type { PrintOptions } from "../EditorHandle";
import {
  buildPrintStyles,
  DEFAULT_PRINT_TITLE,
  PRINT_ARTICLE_ID,
} from "./buildPrintStyles";

// The clean-up of the print whose dialog has not closed yet.
let pendingCleanUp: (() => void) | null = null;

/** A header row moves into the head section so it repeats on every printed page. */
export function preparePrintTables(article: HTMLElement): void {
  for (const table of article.querySelectorAll("table")) {
    const rows = [...table.rows];
    const first = rows[0];
    if (first === undefined) continue;
    const headed = [...first.cells].every((cell) => cell.tagName === "TH");
    if (headed) (table.tHead ?? table.createTHead()).append(first);
    const body = document.createElement("tbody");
    for (const row of headed ? rows.slice(1) : rows) body.append(row);
    table.append(body);
    for (const group of table.querySelectorAll("colgroup")) group.remove();
  }
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

/**
 * Prints `doc` through the browser's print: a print-only article and style sheet are
 * added for the print and removed when its dialog closes, when the next print starts,
 * or when waiting or printing fails.
 */
export async function printDocument(
  doc: Node,
  options: PrintOptions,
  title: string = DEFAULT_PRINT_TITLE,
): Promise<void> {
  pendingCleanUp?.();
  const article = document.createElement("article");
  article.id = PRINT_ARTICLE_ID;
  article.append(DOMSerializer.fromSchema(doc.type.schema).serializeFragment(doc.content));
  preparePrintTables(article);
  const style = document.createElement("style");
  style.textContent = buildPrintStyles(options, title);

  const cleanUp = () => {
    article.remove();
    style.remove();
    window.removeEventListener("afterprint", cleanUp);
    if (pendingCleanUp === cleanUp) pendingCleanUp = null;
  };
  pendingCleanUp = cleanUp;
  document.head.append(style);
  document.body.append(article);
  window.addEventListener("afterprint", cleanUp);

  try {
    await document.fonts.ready;
    await Promise.all([...article.querySelectorAll("img")].map((image) => image.decode()));
    await nextFrame();
    await nextFrame();
    window.print();
  } catch (error) {
    cleanUp();
    throw error;
  }
}
