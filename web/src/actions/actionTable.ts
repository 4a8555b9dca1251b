// The page's actions in one table: what the menus show and which key runs what.
import type { IconName } from "./iconName";

/** Who takes an action's key. */
export type KeyScope =
  /** The window's own listener, whichever element has the focus. */
  | "window"
  /** The active editor's capture listener, while no modal dialog is open. */
  | "editor"
  /** The editing library or the browser: the menu only shows the key. */
  | "surface";

export type Modifier = "Ctrl" | "Shift" | "Alt";

export interface ActionSpec<Id extends string = string> {
  id: Id;
  /** The menu entry's text. */
  label: string;
  /** The key as the menu shows it ("Ctrl+Shift+S", "F3"); Ctrl also means Meta. */
  shortcut?: string;
  scope?: KeyScope;
  /** Modifiers the key ignores: held or not, it still runs the action. */
  anyModifiers?: readonly Modifier[];
  /** An editor key that acts only while the focus is in the editing surface. */
  inSurface?: boolean;
  /** An editor key that stands aside while the link dialog is open. */
  notInLinkDialog?: boolean;
  /** The key must not reach the editing library's own bindings. */
  stop?: boolean;
  /** The browser's own use of the key is refused even while a dialog holds the key. */
  alwaysPreventDefault?: boolean;
  icon?: IconName;
  /** The entry's accessible name, where it differs from the label. */
  ariaLabel?: string;
  title?: string;
  /** Pressing the entry leaves the focus and the selection in the editing surface. */
  keepsFocus?: boolean;
}

/** What the owner of an action supplies at run time. */
export interface ActionBinding {
  enabled: boolean;
  run: () => void;
}

/** A table row as a menu uses it: id, label, shortcut, enabled, run. */
export type PageAction<Id extends string = string> = ActionSpec<Id> & ActionBinding;

export interface KeyChord {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export interface KeyContext {
  /** The focus is inside the editing surface, code blocks included. */
  inSurface: boolean;
  linkDialogOpen: boolean;
}

type Need = boolean | "any";

interface Chord {
  key: string;
  ctrl: Need;
  shift: Need;
  alt: Need;
}

const MODIFIERS: readonly Modifier[] = ["Ctrl", "Shift", "Alt"];

function chordOf(spec: ActionSpec): Chord {
  const parts = spec.shortcut!.split("+");
  const key = parts.pop()!.toLowerCase();
  for (const part of parts)
    if (!MODIFIERS.includes(part as Modifier)) throw new Error(`${spec.id}: unknown modifier "${part}" in "${spec.shortcut}"`);
  const need = (modifier: Modifier): Need =>
    spec.anyModifiers?.includes(modifier) ? "any" : parts.includes(modifier);
  return { key, ctrl: need("Ctrl"), shift: need("Shift"), alt: need("Alt") };
}

const agrees = (a: Need, b: Need) => a === "any" || b === "any" || a === b;

/** Some press runs both. */
function overlaps(a: Chord, b: Chord): boolean {
  return a.key === b.key && agrees(a.ctrl, b.ctrl) && agrees(a.shift, b.shift) && agrees(a.alt, b.alt);
}

function matches(chord: Chord, pressed: KeyChord): boolean {
  return (
    chord.key === pressed.key.toLowerCase() &&
    agrees(chord.ctrl, pressed.ctrlKey || pressed.metaKey) &&
    agrees(chord.shift, pressed.shiftKey) &&
    agrees(chord.alt, pressed.altKey)
  );
}

/**
 * The table. It refuses two rows with one id and two rows that one key press would both
 * run, whoever takes the key, so a new binding cannot silently shadow another.
 */
export class ActionTable<Id extends string> {
  private readonly specs = new Map<Id, ActionSpec<Id>>();
  private readonly chords: { spec: ActionSpec<Id>; chord: Chord }[] = [];

  constructor(rows: readonly ActionSpec<Id>[]) {
    for (const spec of rows) {
      if (this.specs.has(spec.id)) throw new Error(`Two actions are named "${spec.id}".`);
      this.specs.set(spec.id, spec);
      if (spec.shortcut === undefined) continue;
      const chord = chordOf(spec);
      const taken = this.chords.find((other) => overlaps(other.chord, chord));
      if (taken !== undefined)
        throw new Error(`"${spec.id}" and "${taken.spec.id}" both take ${spec.shortcut}.`);
      this.chords.push({ spec, chord });
    }
  }

  spec(id: Id): ActionSpec<Id> {
    const spec = this.specs.get(id);
    if (spec === undefined) throw new Error(`No action is named "${id}".`);
    return spec;
  }

  /** The rows for a menu, in the order given, with their owner's state and effect. */
  rows<Bound extends Id>(ids: readonly Bound[], bindings: Readonly<Record<Bound, ActionBinding>>): PageAction<Bound>[] {
    return ids.map((id) => ({ ...(this.spec(id) as ActionSpec<Bound>), ...bindings[id] }));
  }

  /** The action whose key this is for the given taker, or null. */
  forKey(pressed: KeyChord, scope: Exclude<KeyScope, "surface">, context?: KeyContext): ActionSpec<Id> | null {
    for (const { spec, chord } of this.chords) {
      if ((spec.scope ?? "window") !== scope || !matches(chord, pressed)) continue;
      if (spec.inSurface && !context?.inSurface) continue;
      if (spec.notInLinkDialog && context?.linkDialogOpen) continue;
      return spec;
    }
    return null;
  }
}
