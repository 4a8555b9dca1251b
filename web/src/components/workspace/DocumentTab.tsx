import { displayName, isModified } from "../../host/documents";
import type { Document } from "../../host/types";
import { Icon } from "../Icon";

export interface DocumentTabProps {
  document: Document;
  active: boolean;
  activate: () => void;
  /** Asks to close the tab; the close button is shown once closing is offered. */
  requestClose?: () => void;
}

export function DocumentTab({ document, active, activate, requestClose }: DocumentTabProps) {
  const { id, name, path } = document;
  return (
    <div className={active ? "document-tab active" : "document-tab"} data-tab-id={id}>
      <button
        type="button"
        role="tab"
        aria-selected={active}
        aria-controls={`document-${id}`}
        title={path || displayName(document)}
        onClick={activate}
      >
        {name}
        {isModified(document) && <span aria-label="Unsaved changes"> ●</span>}
      </button>
      {requestClose && (
        <button
          type="button"
          className="close-tab"
          aria-label={`Close ${name}`}
          title="Close tab (Ctrl+W)"
          onClick={requestClose}
        >
          <Icon name="close" />
        </button>
      )}
    </div>
  );
}
