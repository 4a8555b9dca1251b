// The editor's own keys. Ctrl also means Meta; letters compare in lower case.

export type EditorKeyAction =
  | { kind: "strike" }
  | { kind: "codeBlock" }
  | { kind: "heading"; level: number }
  | { kind: "link" }
  | { kind: "find" }
  | { kind: "replace" }
  | { kind: "goto" }
  | { kind: "findNext" }
  | { kind: "findPrevious" }
  | { kind: "dateTime" };

export interface KeyDecision {
  action: EditorKeyAction;
  /** The key also must not reach the editing library's own bindings. */
  stop: boolean;
}

export type KeyLike = Pick<
  KeyboardEvent,
  "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey"
>;

export interface KeyContext {
  /** The focus is inside the editing surface, code blocks included. */
  inSurface: boolean;
  linkDialogOpen: boolean;
}

export function editorKeyAction(
  event: KeyLike,
  context: KeyContext,
): KeyDecision | null {
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  if (key === "f3") {
    return {
      action: { kind: event.shiftKey ? "findPrevious" : "findNext" },
      stop: false,
    };
  }
  if (key === "f5") return { action: { kind: "dateTime" }, stop: false };
  if (!ctrl) return null;
  const inSurface = context.inSurface && !event.altKey;
  if (event.shiftKey && key === "x" && inSurface)
    return { action: { kind: "strike" }, stop: true };
  if (event.shiftKey && key === "c" && inSurface)
    return { action: { kind: "codeBlock" }, stop: true };
  if (!event.shiftKey && inSurface && /^[1-6]$/.test(key))
    return { action: { kind: "heading", level: Number(key) }, stop: true };
  if (key === "k" && !context.linkDialogOpen)
    return { action: { kind: "link" }, stop: false };
  if (key === "f") return { action: { kind: "find" }, stop: false };
  if (key === "h") return { action: { kind: "replace" }, stop: false };
  if (key === "g") return { action: { kind: "goto" }, stop: false };
  return null;
}
