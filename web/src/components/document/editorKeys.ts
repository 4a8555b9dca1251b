// The editor's own keys, from the page's action table.
import type { KeyChord, KeyContext } from "../../actions/actionTable";
import { PAGE_ACTIONS } from "../../actions/pageActions";

export type { KeyContext };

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

export type KeyLike = KeyChord;

function actionOf(id: string): EditorKeyAction {
  const heading = /^heading([1-6])$/.exec(id);
  if (heading !== null) return { kind: "heading", level: Number(heading[1]) };
  if (id === "goToLine") return { kind: "goto" };
  return { kind: id } as EditorKeyAction;
}

export function editorKeyAction(
  event: KeyLike,
  context: KeyContext,
): KeyDecision | null {
  const spec = PAGE_ACTIONS.forKey(event, "editor", context);
  return spec === null ? null : { action: actionOf(spec.id), stop: spec.stop ?? false };
}
