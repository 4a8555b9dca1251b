import { useRef, type ReactNode } from "react";
import { useModalDialog } from "../../hooks/useModalDialog";

export const SAVE_CHANGES_TITLE = "Quorvane — Save changes";

interface PromptProps {
  titleId: string;
  busy: boolean;
  message: string;
  cancel: () => void;
  dontSave: () => void;
  save: () => void;
  children: ReactNode;
}

// Both prompts: the cancel event (Escape) is held back and does what Cancel does.
function SavePrompt({ titleId, busy, message, cancel, dontSave, save, children }: PromptProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  useModalDialog(dialog);
  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        if (!busy) cancel();
      }}
    >
      <h2 id={titleId}>{SAVE_CHANGES_TITLE}</h2>
      {children}
      {message !== "" && <p role="alert">{message}</p>}
      <div className="dialog-actions">
        <button type="button" disabled={busy} onClick={cancel}>
          Cancel
        </button>
        <button type="button" disabled={busy} onClick={dontSave}>
          Don't Save
        </button>
        <button type="button" className="primary" disabled={busy} onClick={save}>
          Save
        </button>
      </div>
    </dialog>
  );
}

export interface TabCloseDialogProps {
  name: string;
  busy: boolean;
  message: string;
  cancel: () => void;
  dontSave: () => void;
  save: () => void;
}

export function TabCloseDialog({ name, ...prompt }: TabCloseDialogProps) {
  return (
    <SavePrompt titleId="close-title" {...prompt}>
      <p>Do you want to save unsaved changes?</p>
      <p className="closing-filename">{name}</p>
    </SavePrompt>
  );
}

export interface WindowCloseDialogProps {
  names: readonly string[];
  busy: boolean;
  message: string;
  cancel: () => void;
  dontSave: () => void;
  save: () => void;
}

export function WindowCloseDialog({ names, ...prompt }: WindowCloseDialogProps) {
  return (
    <SavePrompt titleId="window-close-title" {...prompt}>
      <p>Save changes before closing this window?</p>
      <ul className="closing-files">
        {names.map((name, index) => (
          <li key={index}>{name}</li>
        ))}
      </ul>
      <p className="save-location-note">
        New documents will be saved directly in Documents. Existing files keep their locations.
      </p>
    </SavePrompt>
  );
}
