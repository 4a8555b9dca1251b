import { useRef, useState, type FormEvent } from "react";
import { useModalDialog } from "../../hooks/useModalDialog";

export interface InsertTableDialogProps {
  insert: (rows: number, columns: number) => void;
  close: () => void;
}

function whole(value: number, max: number): boolean {
  return Number.isInteger(value) && value >= 1 && value <= max;
}

export function InsertTableDialog({ insert, close }: InsertTableDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  useModalDialog(dialog);
  const [columns, setColumns] = useState(3);
  const [rows, setRows] = useState(3);
  const valid = whole(rows, 200) && whole(columns, 50);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!valid) return;
    close();
    insert(rows, columns);
  };

  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog"
      aria-labelledby="insert-table-title"
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <form onSubmit={submit}>
        <h2 id="insert-table-title">Insert table</h2>
        <label>
          Number of columns
          <input
            type="number"
            required
            min={1}
            max={50}
            value={Number.isNaN(columns) ? "" : columns}
            onChange={(event) => setColumns(event.currentTarget.valueAsNumber)}
          />
        </label>
        <label>
          Number of rows
          <input
            type="number"
            required
            min={1}
            max={200}
            value={Number.isNaN(rows) ? "" : rows}
            onChange={(event) => setRows(event.currentTarget.valueAsNumber)}
          />
        </label>
        <p>Markdown tables include a header and at least one body row.</p>
        <div className="dialog-actions">
          <button type="button" onClick={close}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={!valid}>
            Insert
          </button>
        </div>
      </form>
    </dialog>
  );
}
