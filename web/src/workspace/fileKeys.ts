export type FileKeyAction =
  | "print"
  | "newTab"
  | "open"
  | "save"
  | "saveAs"
  | "saveAll"
  | "newWindow"
  | "closeTab"
  | "closeWindow";

export interface KeyChord {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** The File action a key press asks for; Meta counts as Ctrl. */
export function fileKeyAction(chord: KeyChord): FileKeyAction | null {
  if (!chord.ctrlKey && !chord.metaKey) return null;
  const { shiftKey: shift, altKey: alt } = chord;
  switch (chord.key.toLowerCase()) {
    case "p":
      return shift || alt ? null : "print";
    case "n":
      return alt ? null : shift ? "newWindow" : "newTab";
    case "w":
      return alt ? null : shift ? "closeWindow" : "closeTab";
    case "o":
      return shift || alt ? null : "open";
    case "s":
      if (shift && alt) return null;
      return shift ? "saveAs" : alt ? "saveAll" : "save";
    default:
      return null;
  }
}
