import type { KeyChord } from "../actions/actionTable";
import { PAGE_ACTIONS, type FileActionId } from "../actions/pageActions";

export type { KeyChord };

/** The File actions that have a key. */
export type FileKeyAction = Extract<
  FileActionId,
  "print" | "newTab" | "open" | "save" | "saveAs" | "saveAll" | "newWindow" | "closeTab" | "closeWindow"
>;

/** The File action a key press asks for; Meta counts as Ctrl. */
export function fileKeyAction(chord: KeyChord): FileKeyAction | null {
  return (PAGE_ACTIONS.forKey(chord, "window")?.id as FileKeyAction | undefined) ?? null;
}
