import { useEffect, useRef, useState, type RefObject } from "react";
import {
  createEditorSession,
  type InputHandlers,
  type PluginSlots,
} from "../../editor/createEditorSession";
import type { EditorHandle } from "../../editor/EditorHandle";
import type { EditorSession, PrintDocument } from "../../editor/EditorSession";
import { openAddress } from "../../editor/links/openAddress";
import { nativeBridge } from "../../host/bridge";
import { inHost } from "../../host/shell";
import { markStartup } from "../../host/startupTrace";

export const START_FAILURE_MESSAGE =
  "The editor could not start. Please reopen Quorvane.";
export const START_FAILURE_LOG = "Quorvane editor startup failed";

export interface EditorSessionInput {
  element: RefObject<HTMLElement | null>;
  id: string;
  markdown: string;
  savedMarkdown: string;
  onEdit: () => void;
  onReady: (
    id: string,
    handle: EditorHandle,
    markdown: string,
    savedMarkdown: string,
  ) => () => void;
  alert: (message: string) => void;
  printDocument: PrintDocument;
  /** Step 7 of creation: the first counts and formatting, before the editor is ready. */
  onLoaded: (session: EditorSession) => void;
  /** The debounced update; never runs after unmounting. */
  onSettled: (session: EditorSession, documentChanged: boolean) => void;
  plugins?: PluginSlots;
  inputHandlers?: InputHandlers;
}

/**
 * Creates the tab's editor once, registers its handle and destroys it on unmount.
 * The session is null until the editor is ready, and stays null after a failed start.
 */
export function useEditorSession(
  input: EditorSessionInput,
): EditorSession | null {
  const [session, setSession] = useState<EditorSession | null>(null);
  // Callbacks are read when used, so the editor is never rebuilt for a new prop.
  const latest = useRef(input);
  latest.current = input;

  useEffect(() => {
    const element = latest.current.element.current;
    if (element === null) return;
    let unmounted = false;
    let created: EditorSession | null = null;
    let unregister: (() => void) | null = null;
    const start = async () => {
      const { id, markdown, savedMarkdown } = latest.current;
      created = await createEditorSession({
        root: element,
        markdown,
        savedMarkdown,
        onEdit: () => latest.current.onEdit(),
        onSettled: (changed) => {
          if (!unmounted && created !== null)
            latest.current.onSettled(created, changed);
        },
        alert: (message) => latest.current.alert(message),
        printDocument: (...args) => latest.current.printDocument(...args),
        openAddress,
        plugins: latest.current.plugins,
        inputHandlers: latest.current.inputHandlers,
        richClipboard: inHost() ? nativeBridge.richClipboard : undefined,
        abandoned: () => unmounted,
      });
      if (created === null) return;
      if (unmounted) {
        await created.destroy();
        return;
      }
      const editor = created;
      const handle: EditorHandle = {
        getMarkdown: () => editor.getMarkdown(),
        prepareSave: () => editor.prepareSave(),
        focus: () => editor.focus(),
        print: (options, title) => editor.print(options, title),
      };
      unregister = latest.current.onReady(
        id,
        handle,
        editor.getMarkdown(),
        editor.baselineMarkdown,
      );
      latest.current.onLoaded(editor);
      setSession(editor);
      markStartup("editor");
    };
    start().catch((error: unknown) => {
      console.error(
        START_FAILURE_LOG,
        error instanceof Error ? (error.stack ?? error.message) : String(error),
      );
      if (!unmounted) latest.current.alert(START_FAILURE_MESSAGE);
    });
    return () => {
      unmounted = true;
      unregister?.();
      void created?.destroy();
    };
  }, []);

  return session;
}
