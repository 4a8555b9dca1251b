// One tab's editor as the rest of the page sees it: named actions that follow the
// command contract (asked without dispatching, they say whether they would apply),
// the memoised Markdown, and the handle operations.

import type { Crepe } from "./crepe";
import {
  commandsCtx,
  editorViewCtx,
  type CmdKey,
} from "@milkdown/kit/core";
import { redoCommand, undoCommand } from "@milkdown/kit/plugin/history";
import {
  liftListItemCommand,
  sinkListItemCommand,
  toggleEmphasisCommand,
  toggleStrongCommand,
  wrapInHeadingCommand,
} from "@milkdown/kit/preset/commonmark";
import {
  insertTableCommand,
  toggleStrikethroughCommand,
} from "@milkdown/kit/preset/gfm";
import type { Node } from "@milkdown/kit/prose/model";
import { AllSelection, type Command } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { PrintOptions } from "./EditorHandle";
import { clearFormatting } from "./commands/clearFormatting";
import { toggleCodeBlock } from "./commands/codeBlockToggle";
import { insertTableWith } from "./commands/insertTable";
import { insertTextStep } from "./commands/insertText";
import { applyLink, openLinkTarget, type LinkTarget } from "./commands/links";
import { toggleList } from "./commands/listToggle";
import { setParagraphs } from "./commands/paragraphConversion";
import { tableCommand, type TableCommand } from "./commands/tableCommands";
import {
  formattingState,
  selectionInTable,
  type FormattingState,
} from "./formattingState";
import { embedTemporaryImages } from "./images/embedTemporaryImages";
import { withRunsRead } from "./source/farRuns";
import { documentText, leadingText } from "./text/blockText";

export type FormatAction =
  | "bold"
  | "italic"
  | "strike"
  | "list"
  | "ordered"
  | "indent"
  | "outdent"
  | "undo"
  | "redo"
  | "clear"
  | "codeBlock";

/** Prints a document with the given font and page options under a title. */
export type PrintDocument = (
  doc: Node,
  options: PrintOptions,
  title: string,
) => Promise<void>;

export interface SessionHooks {
  /** Editor-local messages (the alert line). */
  alert: (message: string) => void;
  printDocument: PrintDocument;
}

export class EditorSession {
  private readonly crepe: Crepe;
  private readonly hooks: SessionHooks;
  private readonly actions: Record<FormatAction, Command>;
  private memo: { doc: Node; markdown: string } | null = null;
  private destroyed = false;
  /** The saved text as this editor's parser and serialiser write it. */
  readonly baselineMarkdown: string;

  /**
   * `baseline` null: the saved text is the loaded one. `markdown` writes a document,
   * keeping the text of the blocks that are as they were read.
   */
  constructor(
    crepe: Crepe,
    baseline: string | null,
    markdown: (doc: Node) => string,
    hooks: SessionHooks,
  ) {
    this.crepe = crepe;
    this.hooks = hooks;
    this.serialize = markdown;
    // Looked up when run, so the library's own command is what executes.
    const library =
      <T>(key: CmdKey<T>, payload?: T): Command =>
      (state, dispatch, view) =>
        this.commands().get(key)(payload)(state, dispatch, view);
    this.actions = {
      bold: library(toggleStrongCommand.key),
      italic: library(toggleEmphasisCommand.key),
      strike: library(toggleStrikethroughCommand.key),
      list: toggleList("bullet_list"),
      ordered: toggleList("ordered_list"),
      indent: library(sinkListItemCommand.key),
      outdent: library(liftListItemCommand.key),
      undo: library(undoCommand.key),
      redo: library(redoCommand.key),
      clear: clearFormatting,
      codeBlock: toggleCodeBlock(hooks.alert),
    };
    this.baselineMarkdown = baseline ?? this.getMarkdown();
  }

  private commands() {
    return this.crepe.editor.ctx.get(commandsCtx);
  }

  get view(): EditorView {
    return this.crepe.editor.ctx.get(editorViewCtx);
  }

  private readonly serialize: (doc: Node) => string;

  /** Serialised once per document value. */
  getMarkdown(): string {
    const { doc } = this.view.state;
    if (this.memo?.doc !== doc)
      this.memo = { doc, markdown: this.serialize(doc) };
    return this.memo.markdown;
  }

  /** Runs `command` on the current state; without `dispatch` it only asks. */
  exec(command: Command, dispatch = true): boolean {
    const { view } = this;
    return command(view.state, dispatch ? view.dispatch : undefined, view);
  }

  can(action: FormatAction): boolean {
    return this.exec(this.actions[action], false);
  }

  run(action: FormatAction): boolean {
    return this.exec(this.actions[action]);
  }

  /** 0 makes paragraphs ("Body"); 1 to 6 headings of that level. */
  setLevel(level: number): boolean {
    if (level === 0) return this.exec(setParagraphs);
    return this.exec(this.commands().get(wrapInHeadingCommand.key)(level));
  }

  table(command: TableCommand): boolean {
    return this.exec(tableCommand(command));
  }

  insertTable(rows: number, columns: number): boolean {
    return this.exec(
      insertTableWith(
        this.commands().get(insertTableCommand.key)({
          row: Math.max(2, rows),
          col: columns,
        }),
      ),
    );
  }

  /** The link dialog's value; its range is remembered until `applyLink`. */
  linkTarget(): LinkTarget {
    let target: LinkTarget = { label: "", href: "", existing: false };
    this.exec(openLinkTarget((found) => (target = found)));
    return target;
  }

  applyLink(text: string, address: string | null): boolean {
    return this.exec(applyLink(text, address));
  }

  insertText(text: string): boolean {
    return this.exec(insertTextStep(text));
  }

  selectAll(): void {
    const { state } = this.view;
    this.view.dispatch(state.tr.setSelection(new AllSelection(state.doc)));
  }

  deleteSelection(): void {
    this.view.dispatch(this.view.state.tr.deleteSelection().scrollIntoView());
  }

  pasteText(text: string): void {
    this.view.pasteText(text);
  }

  formatting(): FormattingState {
    return formattingState(this.view.state);
  }

  inTable(): boolean {
    return selectionInTable(this.view.state);
  }

  text(): string {
    return documentText(withRunsRead(this.view.state.doc));
  }

  /** Enough of the text for its first `words` words. */
  leadingText(words: number): string {
    return leadingText(this.view.state.doc, words);
  }

  /** Does nothing once destroyed, so a late focus request after a dialog is harmless. */
  focus(): void {
    if (!this.destroyed) this.view.focus();
  }

  prepareSave(): Promise<void> {
    return embedTemporaryImages(this.view);
  }

  print(options: PrintOptions, title: string): Promise<void> {
    // Its own whole document, far runs read, off screen.
    return this.hooks.printDocument(withRunsRead(this.view.state.doc), options, title);
  }

  async destroy(): Promise<void> {
    if (this.destroyed) return;
    this.destroyed = true;
    await this.crepe.destroy();
  }
}
