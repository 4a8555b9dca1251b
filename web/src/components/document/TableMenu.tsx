import { useState } from "react";
import type { TableCommand } from "../../editor/commands/tableCommands";
import { closeOpenMenus } from "../../menus/closeOpenMenus";
import { Icon } from "../Icon";
import { InsertTableDialog } from "./InsertTableDialog";
import { keepFocus, openOnlyWhen } from "./keepFocus";

export interface TableMenuProps {
  ready: boolean;
  inTable: boolean;
  insert: (rows: number, columns: number) => void;
  edit: (command: TableCommand) => void;
}

const EDIT_ENTRIES: readonly [string, readonly [string, TableCommand][]][] = [
  [
    "Insert",
    [
      ["Column left", "columnBefore"],
      ["Column right", "column"],
      ["Row above", "rowBefore"],
      ["Row below", "row"],
    ],
  ],
  [
    "Select",
    [
      ["Table", "selectTable"],
      ["Column", "selectColumn"],
      ["Row", "selectRow"],
    ],
  ],
  [
    "Delete",
    [
      ["Table", "removeTable"],
      ["Column", "removeColumn"],
      ["Row", "removeRow"],
    ],
  ],
];

const CELLS = Array.from({ length: 25 }, (_, index) => ({
  rows: Math.floor(index / 5) + 1,
  columns: (index % 5) + 1,
}));

export function TableMenu({ ready, inTable, insert, edit }: TableMenuProps) {
  const [hovered, setHovered] = useState({ rows: 0, columns: 0 });
  const [dialogOpen, setDialogOpen] = useState(false);
  const label =
    hovered.rows > 0 ? `${hovered.columns} × ${hovered.rows}` : "Insert table";

  return (
    <>
      <details className="tool-menu" name="quorvane-menu">
        <summary
          className="icon-button"
          title="Table"
          aria-label="Table"
          onClick={openOnlyWhen(ready)}
        >
          <Icon name="table" />
        </summary>
        <div className="tool-menu-items table-popup">
          <div className="table-size-label">{label}</div>
          <div
            className="table-grid"
            onMouseLeave={() => setHovered({ rows: 0, columns: 0 })}
          >
            {CELLS.map((cell) => {
              const name = `${cell.columns} columns, ${cell.rows} rows`;
              const selected =
                cell.rows <= hovered.rows && cell.columns <= hovered.columns;
              return (
                <button
                  key={name}
                  type="button"
                  title={name}
                  aria-label={name}
                  className={selected ? "selected" : undefined}
                  disabled={!ready}
                  onMouseEnter={() => setHovered(cell)}
                  onFocus={() => setHovered(cell)}
                  onMouseDown={keepFocus}
                  onClick={() => {
                    closeOpenMenus();
                    insert(cell.rows, cell.columns);
                  }}
                />
              );
            })}
          </div>
          <button
            type="button"
            disabled={!ready}
            onClick={() => {
              closeOpenMenus();
              setDialogOpen(true);
            }}
          >
            Insert table…
          </button>
          <details className="window-submenu">
            <summary>Edit table</summary>
            <div className="submenu-items">
              {EDIT_ENTRIES.map(([group, entries]) => (
                <details key={group} className="window-submenu">
                  <summary>{group}</summary>
                  <div className="submenu-items">
                    {entries.map(([text, command]) => (
                      <button
                        key={command}
                        type="button"
                        disabled={!inTable}
                        onMouseDown={keepFocus}
                        onClick={() => {
                          closeOpenMenus();
                          edit(command);
                        }}
                      >
                        {text}
                      </button>
                    ))}
                  </div>
                </details>
              ))}
            </div>
          </details>
        </div>
      </details>
      {dialogOpen && (
        <InsertTableDialog insert={insert} close={() => setDialogOpen(false)} />
      )}
    </>
  );
}
