import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { lineRangeError, parseLineNumber } from "../../editor/lines/goToLine";
import { useModalDialog } from "../../hooks/useModalDialog";

export interface GoToLineDialogProps {
  maximum: number;
  current: number;
  go: (line: number) => void;
  cancel: () => void;
}

export function GoToLineDialog({ maximum, current, go, cancel }: GoToLineDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const [text, setText] = useState(String(current));
  const [error, setError] = useState("");
  useModalDialog(dialog);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const line = parseLineNumber(text, maximum);
    if (line === null) setError(lineRangeError(maximum));
    else go(line);
  };

  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        cancel();
      }}
    >
      {/* Our own range message replaces the browser's validation bubble. */}
      <form noValidate onSubmit={submit}>
        <h2 id={titleId}>Go to line</h2>
        <label>
          {`Line number (1–${maximum})`}
          <input
            ref={field}
            type="number"
            aria-label="Line number"
            min={1}
            max={maximum}
            required
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
        </label>
        {error !== "" && <p role="alert">{error}</p>}
        <div className="dialog-actions">
          <button type="button" onClick={cancel}>
            Cancel
          </button>
          <button type="submit" className="primary">
            Go
          </button>
        </div>
      </form>
    </dialog>
  );
}
