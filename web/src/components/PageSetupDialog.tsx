import { useId, useRef, useState, type FormEvent } from "react";
import {
  normalizePageSetup,
  type Orientation,
  type PageSetup,
  type Paper,
} from "../appearance/normalizePageSetup";
import { useModalDialog } from "../hooks/useModalDialog";

export interface PageSetupDialogProps {
  value: PageSetup | null;
  apply: (setup: PageSetup) => void;
  close: () => void;
}

export const DEFAULT_PAGE_SETUP: Readonly<PageSetup> = {
  paper: "Letter",
  orientation: "portrait",
  left: 20,
  right: 20,
  top: 25,
  bottom: 25,
  header: "",
  footer: "",
};

const PAPERS: readonly Paper[] = ["Letter", "A4", "Legal"];
const MARGINS = ["left", "right", "top", "bottom"] as const;

export const PAGE_CODES_HINT =
  "Use &f for filename, &p for page number, &d for date and &t for time. " +
  "Use &l, &c and &r to align text left, centre and right. " +
  "Printer source and final print options are chosen in the Windows print dialog.";

const SAMPLE_LINES = ["Quorvane", "Formatted document", "Headings and text", "Lists and tables"];

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function PageSetupDialog({ value, apply, close }: PageSetupDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const codesId = useId();
  const [codesShown, setCodesShown] = useState(false);
  const [fields, setFields] = useState<PageSetup>(() => ({
    ...DEFAULT_PAGE_SETUP,
    ...value,
  }));
  useModalDialog(dialog);

  const valid = normalizePageSetup(fields) !== null;
  const change = (patch: Partial<PageSetup>) =>
    setFields((previous) => ({ ...previous, ...patch }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (valid) apply(fields);
  };

  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog minimal-page-setup"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <form onSubmit={submit}>
        <h2 id={titleId}>Page setup</h2>
        <div className="page-setup-layout">
          <div>
            <fieldset>
              <legend>Paper</legend>
              <label>
                Size
                <select
                  value={fields.paper}
                  onChange={(event) => change({ paper: event.target.value as Paper })}
                >
                  {PAPERS.map((paper) => (
                    <option key={paper} value={paper}>
                      {paper}
                    </option>
                  ))}
                </select>
              </label>
            </fieldset>
            <fieldset>
              <legend>Orientation</legend>
              <select
                aria-label="Orientation"
                value={fields.orientation}
                onChange={(event) =>
                  change({ orientation: event.target.value as Orientation })
                }
              >
                <option value="portrait">Portrait</option>
                <option value="landscape">Landscape</option>
              </select>
            </fieldset>
            <fieldset>
              <legend>Margins (mm)</legend>
              <div className="page-margins">
                {MARGINS.map((margin) => (
                  <label key={margin}>
                    {capitalised(margin)}
                    <input
                      type="number"
                      aria-label={`${margin} margin`}
                      required
                      min={0}
                      max={75}
                      step={1}
                      value={Number.isNaN(fields[margin]) ? "" : fields[margin]}
                      onChange={(event) =>
                        change({ [margin]: event.target.valueAsNumber })
                      }
                    />
                  </label>
                ))}
              </div>
            </fieldset>
          </div>
          <fieldset className="page-preview">
            <legend>Preview</legend>
            <div className={`mini-page ${fields.orientation}`}>
              <p>{fields.header || " "}</p>
              {SAMPLE_LINES.map((line) => (
                <p key={line}>{line}</p>
              ))}
              <p>{fields.footer || " "}</p>
            </div>
          </fieldset>
        </div>
        <label>
          Header
          <input
            maxLength={120}
            value={fields.header}
            onChange={(event) => change({ header: event.target.value })}
          />
        </label>
        <label>
          Footer
          <input
            maxLength={120}
            value={fields.footer}
            onChange={(event) => change({ footer: event.target.value })}
          />
        </label>
        {/* Not a disclosure element: the page's menus close every open one at a press
            elsewhere, and this help is wanted while typing in Header and Footer. */}
        <button
          type="button"
          className="page-codes-toggle"
          aria-expanded={codesShown}
          aria-controls={codesId}
          onClick={() => setCodesShown((shown) => !shown)}
        >
          Input values
        </button>
        {codesShown && (
          <p id={codesId} className="settings-hint">
            {PAGE_CODES_HINT}
          </p>
        )}
        <div className="dialog-actions">
          <button type="button" onClick={close}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={!valid}>
            OK
          </button>
        </div>
      </form>
    </dialog>
  );
}
