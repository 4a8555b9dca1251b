import { useEffect, useId, useRef, useState } from "react";
import logoUrl from "../assets/48x48.png?inline";
import { appVersion, inHost } from "../host/shell";
import { useModalDialog } from "../hooks/useModalDialog";
import { BUILT_IN_VERSION } from "../version";

export interface AboutDialogProps {
  close: () => void;
}

export function AboutDialog({ close }: AboutDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const [version, setVersion] = useState(BUILT_IN_VERSION);
  useModalDialog(dialog);

  useEffect(() => {
    if (!inHost()) return;
    let live = true;
    appVersion().then(
      (value) => {
        if (live && typeof value === "string") setVersion(value);
      },
      // The built-in version stays when the host cannot tell its own.
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <h2 id={titleId}>
        <img
          className="about-logo"
          src={logoUrl}
          alt=""
          width={36}
          height={36}
        />
        Quorvane
      </h2>
      <p className="about-text">A Windows Markdown editor for writing and organising your notes.</p>
      <p className="about-text">{`Version ${version}`}</p>
      <div className="dialog-actions">
        <button type="button" className="primary" onClick={close}>
          Close
        </button>
      </div>
    </dialog>
  );
}
