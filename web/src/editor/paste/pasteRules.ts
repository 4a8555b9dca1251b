// The editor's paste, drop and typed-text rules. Images are refused on every
// road; formatted HTML is cleaned and parsed by the schema; plain text that reads
// as Markdown is parsed as Markdown; inside the desktop host a plain-text paste
// asks the host for the formatted versions the web view did not pass on.

import {
  DOMParser as SchemaDomParser,
  Fragment,
  Slice,
  type Mark,
  type Node,
} from "@milkdown/kit/prose/model";
import type { EditorState, Transaction } from "@milkdown/kit/prose/state";
import type { EditorProps, EditorView } from "@milkdown/kit/prose/view";
import type { RichClipboardContent } from "../../host/types";
import {
  hasImageContent,
  IMAGE_MESSAGE,
  imageMarkupCount,
  mentionsImage,
} from "./imageContent";
import { looksLikeMarkdown } from "./looksLikeMarkdown";
import { ownCopyHtml } from "./ownCopy";
import { rtfToHtml } from "./rtfToHtml";
import { sanitizePastedHtml } from "./sanitizePastedHtml";

// "<" and a tag that only formatted content has; br, body, span and style do not count.
const RICH_HTML = /<(?:h[1-6]|strong|b|em|i|s|ul|ol|table)\b/i;

export interface PasteContext {
  /** The editor's alert line. */
  alert: (message: string) => void;
  /** The editor's Markdown parser; null when the text gives no document. */
  parseMarkdown: (text: string) => Node | null;
  /** The host's clipboard reader; absent outside the desktop host. */
  richClipboard?: (expected: string) => Promise<RichClipboardContent | null>;
  /** True once the editor has been destroyed. */
  destroyed: () => boolean;
}

function inCode(state: EditorState, pos = state.selection.from): boolean {
  return state.doc.resolve(pos).parent.type.spec.code === true;
}

function codeMarked(marks: readonly Mark[]): boolean {
  return marks.some((mark) => mark.type.spec.code === true);
}

// As the editor pastes plain text: a paragraph per run of lines, in the marks of
// the place it goes to.
function plainSlice(state: EditorState, text: string, marks: readonly Mark[]): Slice {
  const { schema } = state;
  const paragraph = schema.nodes.paragraph;
  if (paragraph === undefined) throw new Error("the schema has no paragraph");
  const lines = text.split(/(?:\r\n?|\n)+/);
  return Slice.maxOpen(
    Fragment.from(lines.map((line) => paragraph.create(null, line === "" ? null : schema.text(line, marks)))),
  );
}

// Nothing inside code is Markdown, so nothing there is image markup either: the
// text goes in as it stands. Code blocks paste plain text by themselves.
function pasteIntoCode(view: EditorView, data: DataTransfer | null, slice: Slice, plain: string, context: PasteContext): boolean {
  if (plain === "") {
    if (!hasImageContent(data) && !holdsImage(slice.content)) return false;
    context.alert(IMAGE_MESSAGE);
    return true;
  }
  const { state } = view;
  if (inCode(state)) return false;
  const marks = state.storedMarks ?? state.selection.$from.marks();
  view.dispatch(state.tr.replaceSelection(plainSlice(state, plain, marks)).scrollIntoView().setMeta("uiEvent", "paste"));
  return true;
}

// The schema keeps what the text tests cannot see, such as a raw HTML node
// whose value is an img tag.
function holdsImage(content: Fragment): boolean {
  let found = false;
  content.descendants((node) => {
    if (found) return false;
    if (node.type.name.startsWith("image")) found = true;
    else if (node.type.name === "html" && mentionsImage(String(node.attrs.value ?? ""), String(node.attrs.value ?? "")))
      found = true;
    return !found;
  });
  return found;
}

function replaceWith(view: EditorView, tr: Transaction, slice: Slice, alert: PasteContext["alert"]): void {
  if (holdsImage(slice.content)) {
    alert(IMAGE_MESSAGE);
    return;
  }
  view.dispatch(tr.replaceSelection(slice).scrollIntoView().setMeta("uiEvent", "paste"));
}

/**
 * Cleans `html` and puts what the schema reads of it in place of the selection.
 * `ownCopy` says the editor wrote the HTML itself.
 */
export function insertPastedHtml(
  view: EditorView,
  html: string,
  alert: PasteContext["alert"],
  tr: Transaction = view.state.tr,
  ownCopy = false,
): void {
  if (mentionsImage(html)) {
    alert(IMAGE_MESSAGE);
    return;
  }
  const slice = SchemaDomParser.fromSchema(view.state.schema).parseSlice(sanitizePastedHtml(html, { ownCopy }));
  replaceWith(view, tr, slice, alert);
}

/** One closed paragraph per line, empty lines included. */
export function paragraphsOf(view: EditorView, text: string): Slice {
  const { schema } = view.state;
  const paragraph = schema.nodes.paragraph;
  if (paragraph === undefined) throw new Error("the schema has no paragraph");
  const lines = text.replace(/\r\n?/g, "\n").split("\n");
  const paragraphs = lines.map((line) =>
    paragraph.create(null, line === "" ? null : schema.text(line)),
  );
  return new Slice(Fragment.from(paragraphs), 0, 0);
}

function gone(view: EditorView, context: PasteContext): boolean {
  return view.isDestroyed || context.destroyed();
}

// The answer applies to the selection of paste time, and only while the document
// is still the one that was pasted into.
function richPaste(view: EditorView, plain: string, context: PasteContext, read: NonNullable<PasteContext["richClipboard"]>): void {
  const doc = view.state.doc;
  const bookmark = view.state.selection.getBookmark();
  const unchanged = () => !gone(view, context) && view.state.doc.eq(doc);
  read(plain).then(
    (answer) => {
      if (!unchanged()) return;
      const tr = view.state.tr.setSelection(bookmark.resolve(view.state.doc));
      const html = answer?.html ?? "";
      const rtf = answer?.rtf ?? "";
      const content = html !== "" ? html : rtf !== "" ? rtfToHtml(rtf) : "";
      if (content !== "") insertPastedHtml(view, content, context.alert, tr);
      else replaceWith(view, tr, paragraphsOf(view, plain), context.alert);
    },
    () => {
      if (unchanged())
        view.dispatch(view.state.tr.insertText(plain.replace(/\r\n?/g, "\n")).scrollIntoView());
    },
  );
}

/**
 * `slice` is what the editor read of the paste itself. When the web view hands the
 * page no data (an image, for one), the editor lets the browser paste into a
 * hidden element and comes back with what that element holds.
 */
export function handlePaste(view: EditorView, event: ClipboardEvent, slice: Slice, context: PasteContext): boolean {
  const data = event.clipboardData;
  const plain = data?.getData("text/plain") ?? "";
  const { state } = view;
  if (inCode(state) || codeMarked(state.storedMarks ?? state.selection.$from.marks()))
    return pasteIntoCode(view, data, slice, plain, context);
  if (hasImageContent(data) || holdsImage(slice.content)) {
    context.alert(IMAGE_MESSAGE);
    return true;
  }
  const own = ownCopyHtml(plain);
  const html = own ?? data?.getData("text/html") ?? "";
  if (html !== "" && RICH_HTML.test(html)) {
    insertPastedHtml(view, html, context.alert, view.state.tr, own !== null);
    return true;
  }
  if (looksLikeMarkdown(plain)) {
    const doc = context.parseMarkdown(plain);
    if (doc !== null) {
      replaceWith(view, view.state.tr, Slice.maxOpen(doc.content), context.alert);
      return true;
    }
  }
  if (html !== "") {
    insertPastedHtml(view, html, context.alert, view.state.tr, own !== null);
    return true;
  }
  if (context.richClipboard !== undefined && plain !== "") {
    richPaste(view, plain, context, context.richClipboard);
    return true;
  }
  return false;
}

/** Content dragged within this editor may hold the note's own images. */
export function handleDrop(view: EditorView, event: DragEvent, moved: boolean, context: PasteContext): boolean {
  if (moved || view.dragging !== null) return false;
  if (!hasImageContent(event.dataTransfer)) return false;
  context.alert(IMAGE_MESSAGE);
  return true;
}

/**
 * Refuses typing that makes image Markdown in its block, outside code. Markup the
 * block already held does not count, so that typing elsewhere in it goes on.
 */
export function handleTextInput(view: EditorView, from: number, to: number, text: string, context: PasteContext): boolean {
  const { state } = view;
  const $from = state.doc.resolve(from);
  if (inCode(state, from)) return false;
  if (codeMarked(state.storedMarks ?? $from.marks())) return false;
  const start = $from.start();
  const end = $from.end();
  const before = state.doc.textBetween(start, from);
  const after = state.doc.textBetween(Math.min(to, end), end);
  const typed = imageMarkupCount(before + text + after);
  if (typed === 0 || typed <= imageMarkupCount(state.doc.textBetween(start, end))) return false;
  context.alert(IMAGE_MESSAGE);
  return true;
}

/** The three rules as editor view properties. */
export function pasteRules(
  context: PasteContext,
): Required<Pick<EditorProps, "handlePaste" | "handleDrop" | "handleTextInput">> {
  return {
    handlePaste: (view, event, slice) => handlePaste(view, event, slice, context),
    handleDrop: (view, event, _slice, moved) => handleDrop(view, event, moved, context),
    handleTextInput: (view, from, to, text) => handleTextInput(view, from, to, text, context),
  };
}
