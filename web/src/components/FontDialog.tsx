import { useId, useRef, useState, type FormEvent } from "react";
import {
  FONT_FAMILIES,
  type Appearance,
  type FontFamily,
  type FontStyle,
} from "../appearance/normalizeAppearance";
import { useModalDialog } from "../hooks/useModalDialog";

export type FontPatch = Pick<
  Appearance,
  "fontFamily" | "fontSize" | "fontStyle"
>;

export interface FontDialogProps {
  value: Appearance;
  apply: (patch: FontPatch) => void;
  close: () => void;
}

const STYLES: readonly [FontStyle, string][] = [
  ["regular", "Regular"],
  ["bold", "Bold"],
  ["italic", "Italic"],
  ["boldItalic", "Bold italic"],
];

const PREVIEW_TEXT = "The quick brown fox jumps over the lazy dog.";

/** Points shown for a size in CSS px (0.75 pt per px), to two decimals. */
export function pointsText(px: number): string {
  return String(Math.round(px * 75) / 100);
}

/** The typed size in points when it is plain digits with an optional fraction, 6 to 72. */
export function validPoints(text: string): number | null {
  if (!/^\d+(\.\d+)?$/.test(text)) return null;
  const points = Number(text);
  return points >= 6 && points <= 72 ? points : null;
}

export function FontDialog({ value, apply, close }: FontDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const [family, setFamily] = useState<FontFamily>(value.fontFamily);
  const [size, setSize] = useState(() => pointsText(value.fontSize));
  const [style, setStyle] = useState<FontStyle>(value.fontStyle);
  useModalDialog(dialog);

  const points = validPoints(size);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (points === null) return;
    // Not rounded: 10.5 pt is exactly 14 px.
    apply({ fontFamily: family, fontSize: (points * 4) / 3, fontStyle: style });
  };

  const reset = () => {
    setFamily("Segoe UI");
    setSize("12");
    setStyle("regular");
  };

  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog font-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <form onSubmit={submit}>
        <h2 id={titleId}>Font</h2>
        <div className="font-options">
          <label>
            Font family
            <select
              aria-label="Font family"
              value={family}
              onChange={(event) => setFamily(event.target.value as FontFamily)}
            >
              {FONT_FAMILIES.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          <label>
            Style
            <select
              aria-label="Font style"
              value={style}
              onChange={(event) => setStyle(event.target.value as FontStyle)}
            >
              {STYLES.map(([key, text]) => (
                <option key={key} value={key}>
                  {text}
                </option>
              ))}
            </select>
          </label>
          <label>
            Size (pt)
            <input
              type="number"
              required
              min={6}
              max={72}
              step="any"
              value={size}
              onChange={(event) => setSize(event.target.value)}
            />
          </label>
        </div>
        <div
          className="font-preview"
          style={{
            fontFamily: `"${family}", sans-serif`,
            fontSize: `${points ?? 12}pt`,
            fontWeight: style === "bold" || style === "boldItalic" ? 700 : 400,
            fontStyle:
              style === "italic" || style === "boldItalic"
                ? "italic"
                : "normal",
          }}
        >
          {PREVIEW_TEXT}
        </div>
        <div className="dialog-actions">
          <button type="button" onClick={reset}>
            Reset font
          </button>
          <button type="button" onClick={close}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={points === null}>
            Apply
          </button>
        </div>
      </form>
    </dialog>
  );
}
