import type { DragEvent, PointerEvent } from "react";
import { displayName, isModified } from "../../host/documents";
import type { Document } from "../../host/types";
import { Icon } from "../Icon";

export interface DocumentTabProps {
  document: Document;
  active: boolean;
  /** This tab is being dragged. */
  dragging: boolean;
  /** The browser's own drag and drop (only without the host). */
  draggable: boolean;
  activate: () => void;
  requestClose: () => void;
  openMenu: (x: number, y: number) => void;
  /** The click that ends a drag is swallowed. */
  swallowClick: () => boolean;
  onPointerDown?: (event: PointerEvent<HTMLDivElement>) => void;
  onDragStart?: (event: DragEvent<HTMLDivElement>) => void;
  onDragEnd?: (event: DragEvent<HTMLDivElement>) => void;
}

export function DocumentTab(props: DocumentTabProps) {
  const { document, active, activate, requestClose, openMenu } = props;
  const { id, name, path } = document;
  const classes = ["document-tab", active && "active", props.dragging && "dragging"].filter(Boolean).join(" ");
  return (
    <div
      className={classes}
      data-tab-id={id}
      draggable={props.draggable}
      onPointerDown={props.onPointerDown}
      onDragStart={props.onDragStart}
      onDragEnd={props.onDragEnd}
      onClickCapture={(event) => {
        if (!props.swallowClick()) return;
        event.preventDefault();
        event.stopPropagation();
      }}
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
        <span className="tab-name">{name}</span>
        {isModified(document) && (
          <span className="tab-modified" aria-label="Unsaved changes">
            {" ●"}
          </span>
        )}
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
