import { displayName, isModified } from "../../host/documents";
import type { Document } from "../../host/types";
import { Icon } from "../Icon";

export interface DocumentTabProps {
  document: Document;
  active: boolean;
  activate: () => void;
  requestClose: () => void;
  openMenu: (x: number, y: number) => void;
}

export function DocumentTab({ document, active, activate, requestClose, openMenu }: DocumentTabProps) {
  const { id, name, path } = document;
  return (
    <div
      className={active ? "document-tab active" : "document-tab"}
      data-tab-id={id}
      onContextMenu={(event) => {
        // The web view's own menu never shows on a tab.
        event.preventDefault();
        openMenu(event.clientX, event.clientY);
      }}
    >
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
      <button
        type="button"
        className="close-tab"
        aria-label={`Close ${name}`}
        title="Close tab (Ctrl+W)"
        onClick={requestClose}
      >
        <Icon name="close" />
      </button>
    </div>
  );
}
