import { useEffect, useRef, useState, type FormEvent } from "react";
import { normalizeLink } from "../../editor/links/normalizeLink";
import { useModalDialog } from "../../hooks/useModalDialog";

export const INVALID_LINK_MESSAGE =
  "Enter a valid web address, email link, relative path or #section.";

export interface LinkDialogValue {
  label: string;
  href: string;
  existing: boolean;
}

export interface LinkDialogProps {
  value: LinkDialogValue;
  /** A null address removes the link. */
  apply: (text: string, address: string | null) => void;
  cancel: () => void;
}

export function LinkDialog({ value, apply, cancel }: LinkDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  useModalDialog(dialog);
  const address = useRef<HTMLInputElement>(null);
  // After showModal, which would focus the first field.
  useEffect(() => address.current?.focus(), []);
  const [text, setText] = useState(value.label);
  const [href, setHref] = useState(value.href);
  const [error, setError] = useState("");

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const normalized = normalizeLink(href);
    if (normalized === null) {
      setError(INVALID_LINK_MESSAGE);
      return;
    }
    apply(text, normalized);
  };

  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog"
      aria-labelledby="link-dialog-title"
      onCancel={(event) => {
        event.preventDefault();
        cancel();
      }}
    >
      <form onSubmit={submit}>
        <h2 id="link-dialog-title">
          {value.existing ? "Edit link" : "Insert link"}
        </h2>
        <label>
          Text
          <input
            value={text}
            onChange={(event) => setText(event.currentTarget.value)}
          />
        </label>
        <label>
          Address
          <input
            ref={address}
            required
            placeholder="https://example.com"
            value={href}
            onChange={(event) => setHref(event.currentTarget.value)}
          />
        </label>
        {error !== "" && <p role="alert">{error}</p>}
        <div className="dialog-actions">
          <button type="button" onClick={cancel}>
            Cancel
          </button>
          {value.existing && (
            <button type="button" onClick={() => apply(text, null)}>
              Remove link
            </button>
          )}
          <button type="submit" className="primary">
            Apply
          </button>
        </div>
      </form>
    </dialog>
  );
}
