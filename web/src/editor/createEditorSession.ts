// Builds one tab's rich editor: Crepe with the features this program uses, its own
// plug-ins and view options, and the normalised baseline of the saved text.

import { Crepe } from "./crepe";
import { setCodeMirrorTheme } from "@milkdown/crepe/feature/code-mirror";
import {
  editorViewCtx,
  editorViewOptionsCtx,
  parserCtx,
  remarkCtx,
  schemaCtx,
} from "@milkdown/kit/core";
import { listener } from "@milkdown/kit/plugin/listener";
import { trailingConfig } from "@milkdown/kit/plugin/trailing";
import { uploadConfig } from "@milkdown/kit/plugin/upload";
import {
  headingIdGenerator,
  insertImageInputRule,
  syncHeadingIdPlugin,
  syncListOrderPlugin,
} from "@milkdown/kit/preset/commonmark";
import { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Plugin } from "@milkdown/kit/prose/state";
import type { EditorProps } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import type { RichClipboardContent } from "../host/types";
import { codeBlockTheme } from "./codeBlockTheme";
import "./packageStyles";
import "./sanitizeOnce";
import { EditorSession, type SessionHooks } from "./EditorSession";
import { chainHandlers } from "./chainHandlers";
import { followLink } from "./links/linkClick";
import { useMarkdownSyntax } from "./markdown/markdownSyntax";
import { changeDebouncer } from "./plugins/changeDebouncer";
import {
  codeBlockSearchMarks,
  codeBlockSearchView,
} from "./nodeViews/codeBlockSearch";
import { listItemView } from "./nodeViews/listItemView";
import {
  LIVE_BLOCKS_FROM,
  liveBlockViews,
  liveBlocksPlugin,
} from "./nodeViews/liveBlocks";
import { tableView } from "./nodeViews/tableView";
import { ownCopyPlugin } from "./paste/ownCopy";
import { pasteRules } from "./paste/pasteRules";
import { documentEdges } from "./plugins/documentEdges";
import { headingIdsPlugin, headingView } from "./plugins/headingIds";
import { linkBookmark } from "./plugins/linkBookmark";
import { listOrder } from "./plugins/listOrder";
import { touchSelection } from "./plugins/touchSelection";
import type { RunLengths } from "./source/blockStore";
import { farRunNode } from "./source/farRuns";
import { typingAreaPlugin } from "./text/typingArea";
import { blockWriter, sourceMemory, type SourceMemory } from "./source/sourceMemory";
import { readerCount, startRunReaders } from "./source/runReaders";

/** Plug-ins that other parts of the editor add in their fixed places. */
export interface PluginSlots {
  spelling?: () => Plugin;
  search?: () => Plugin;
}

/** Paste, drop and typed-text rules; each hands on what it does not take. */
export type InputHandlers = Pick<
  EditorProps,
  "handlePaste" | "handleDrop" | "handleTextInput"
>;

export interface EditorSessionOptions extends SessionHooks {
  root: HTMLElement;
  markdown: string;
  savedMarkdown: string;
  /** Called at once on every transaction that changes the document. */
  onEdit: () => void;
  /** The debounced update: 160 ms after the last change, 800 ms at most. */
  onSettled: (documentChanged: boolean) => void;
  /** Opens a web, mail or telephone address outside the page. */
  openAddress: (address: string) => Promise<void>;
  plugins?: PluginSlots;
  inputHandlers?: InputHandlers;
  /** The host's formatted clipboard content for a plain-text paste; absent outside the host. */
  richClipboard?: (expected: string) => Promise<RichClipboardContent | null>;
  /** True once the component that asked for the editor has gone. */
  abandoned: () => boolean;
  /** Markdown from this length on draws only the blocks near the viewport in full. */
  liveBlocksFrom?: number;
  /** Markdown from this length on opens with only its first screen read. */
  farRunsFrom?: number;
  /** The text of the first screen and of each far run, when not the defaults. */
  farRunLengths?: RunLengths;
}

const FEATURES = {
  [Crepe.Feature.AI]: false,
  [Crepe.Feature.Latex]: false,
  [Crepe.Feature.ImageBlock]: false,
  [Crepe.Feature.TopBar]: false,
  [Crepe.Feature.Toolbar]: false,
  [Crepe.Feature.BlockEdit]: false,
  [Crepe.Feature.CodeMirror]: true,
};

function linkClickHandler(
  options: EditorSessionOptions,
): NonNullable<EditorProps["handleDOMEvents"]>["click"] {
  return (view, event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return false;
    const anchor = event.target.closest("a[href]");
    if (anchor === null || !view.dom.contains(anchor)) return false;
    event.preventDefault();
    event.stopPropagation();
    void followLink(anchor.getAttribute("href") ?? "", {
      alert: options.alert,
      open: options.openAddress,
      // Only this tab's headings: other tabs' documents hold the same ids.
      section: (id) =>
        [...view.dom.querySelectorAll("[id]")].find(
          (element) => element.id === id,
        ) ?? null,
    });
    return true;
  };
}

// The editor's own parser; text it cannot read gives null.
function parseMarkdown(crepe: Crepe, text: string): ProseNode | null {
  try {
    const parsed: unknown = crepe.editor.ctx.get(parserCtx)(text);
    const { schema } = crepe.editor.ctx.get(editorViewCtx).state;
    return parsed instanceof ProseNode && parsed.type === schema.topNodeType
      ? parsed
      : null;
  } catch {
    return null;
  }
}

function configure(
  crepe: Crepe,
  options: EditorSessionOptions,
  source: SourceMemory,
): void {
  const { plugins = {}, inputHandlers = {} } = options;
  useMarkdownSyntax(crepe.editor);
  crepe.editor.use(farRunNode);
  const rules = pasteRules({
    alert: options.alert,
    parseMarkdown: (text) => parseMarkdown(crepe, text),
    richClipboard: options.richClipboard,
    destroyed: options.abandoned,
  });
  crepe.editor.use(source.plugin);
  crepe.editor.config(setCodeMirrorTheme(codeBlockTheme));
  // The typing area is kept by this editor's own plug-in.
  crepe.editor.config((ctx) => ctx.update(trailingConfig.key, (previous) => ({ ...previous, shouldAppend: () => false })));
  crepe.editor.config((ctx) => {
    ctx.update(editorViewOptionsCtx, (previous) => ({
      ...previous,
      attributes: (state) => ({
        ...(typeof previous.attributes === "function"
          ? previous.attributes(state)
          : previous.attributes),
        "aria-label": "Markdown document",
      }),
      handleDOMEvents: {
        ...previous.handleDOMEvents,
        click: chainHandlers(
          linkClickHandler(options),
          previous.handleDOMEvents?.click,
        ),
      },
      handlePaste: chainHandlers(
        rules.handlePaste,
        chainHandlers(inputHandlers.handlePaste, previous.handlePaste),
      ),
      handleDrop: chainHandlers(
        rules.handleDrop,
        chainHandlers(inputHandlers.handleDrop, previous.handleDrop),
      ),
      handleTextInput: chainHandlers(
        rules.handleTextInput,
        chainHandlers(inputHandlers.handleTextInput, previous.handleTextInput),
      ),
    }));
  });
  const added: Plugin[] = [typingAreaPlugin(), source.tracker(), touchSelection(), documentEdges(), ownCopyPlugin()];
  if (plugins.spelling) added.push(plugins.spelling());
  if (plugins.search) added.push(plugins.search());
  // A large document draws only the blocks near the viewport in full.
  const liveOnly =
    options.markdown.length >=
    Math.min(options.liveBlocksFrom ?? LIVE_BLOCKS_FROM, options.farRunsFrom ?? LIVE_BLOCKS_FROM);
  if (liveOnly) added.push(liveBlocksPlugin());
  added.push(
    headingIdsPlugin(() => crepe.editor.ctx.get(headingIdGenerator.key)),
    linkBookmark(),
    listOrder(),
    changeDebouncer({ onEdit: options.onEdit, onSettled: options.onSettled }),
  );
  crepe.editor.use(added.map((plugin) => $prose(() => plugin)));
  // After the package's features, so that these views take the blocks' place.
  crepe.editor.use(listItemView).use(codeBlockSearchView).use(tableView).use(headingView);
  if (liveOnly) crepe.editor.use(liveBlockViews);
}

/**
 * Creates the editor on `options.root`. Resolves with null when the caller was
 * abandoned meanwhile (the editor is then destroyed again); rejects when the editor
 * or the baseline cannot be made.
 */
export async function createEditorSession(
  options: EditorSessionOptions,
): Promise<EditorSession | null> {
  const crepe = new Crepe({
    root: options.root,
    defaultValue: options.markdown,
    features: FEATURES,
    featureConfigs: {
      [Crepe.Feature.Placeholder]: { text: "Start writing…", mode: "doc" },
      // The package's drawn caret blinks by an animation that repaints every frame,
      // so an idle window would never be idle; the browser's own caret blinks cheaply.
      [Crepe.Feature.Cursor]: { virtual: false },
      // Code blocks draw the search highlights themselves.
      [Crepe.Feature.CodeMirror]: { extensions: [codeBlockSearchMarks] },
    },
  });
  // A large document opens with its first screen read and the rest in far runs.
  const source = sourceMemory(options.farRunsFrom ?? LIVE_BLOCKS_FROM, options.farRunLengths);
  configure(crepe, options, source);
  await crepe.editor.remove(insertImageInputRule);
  // The heading ids plug-in above gives the same ids without a whole-document pass.
  await crepe.editor.remove(syncHeadingIdPlugin);
  // The list order plug-in above looks only at the lists a change touched.
  await crepe.editor.remove(syncListOrderPlugin);
  // Only the builder's `on` API needs it, and it serialises the whole document at start
  // and compares whole documents after edits; the change debouncer does this job here.
  await crepe.editor.remove(listener);
  await crepe.create();
  if (options.abandoned()) {
    await crepe.destroy();
    return null;
  }
  try {
    crepe.editor.action((ctx) => {
      // Dropped or pasted files never become images.
      if (ctx.isInjected(uploadConfig.key)) {
        ctx.update(uploadConfig.key, (previous) => ({
          ...previous,
          uploader: async () => [],
        }));
      }
    });
    // The same text through the same parser and serialiser gives the same baseline; the
    // parser remembers each block's source, so an unchanged block writes its own text.
    // A parsed text writes back as it was read, so the saved text is its own baseline:
    // no second parse of a whole file to learn it.
    const baseline = options.savedMarkdown === options.markdown ? null : options.savedMarkdown;
    const write = crepe.editor.action((ctx) =>
      blockWriter(ctx.get(schemaCtx), ctx.get(remarkCtx)),
    );
    const markdown = (doc: ProseNode) => source.memory.serialize(doc, write);
    const session = new EditorSession(crepe, baseline, markdown, options);
    // The far runs are read by workers and built while the page is idle; the counts,
    // lines and outline are then told again.
    const store = source.store();
    const { view } = session;
    if (store?.progressive) {
      let input = 0;
      const typed = () => void (input = performance.now());
      view.dom.addEventListener("keydown", typed, true);
      store.readInBackground(
        view.state.doc,
        () => {
          view.dom.removeEventListener("keydown", typed, true);
          options.onSettled(true);
        },
        () => view.isDestroyed,
        () => performance.now() - input < 500,
        startRunReaders(readerCount(options.markdown.length)),
      );
    }
    return session;
  } catch (error) {
    await crepe.destroy();
    throw error;
  }
}
