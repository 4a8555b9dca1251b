import type { ReactNode } from "react";

export interface EditorToolbarProps {
  /** The File, Edit and View menus, in this order. */
  menus: ReactNode;
  formatting: ReactNode;
  table: ReactNode;
}

export function EditorToolbar({
  menus,
  formatting,
  table,
}: EditorToolbarProps) {
  return (
    <div
      className="quorvane-toolbar"
      role="toolbar"
      aria-label="Text formatting"
    >
      <div className="quorvane-menus">{menus}</div>
      <span className="quorvane-divider" />
      {formatting}
      {table}
    </div>
  );
}
