import { useRef, useState, type FormEvent } from "react";
import { useModalDialog } from "../../hooks/useModalDialog";

export interface InsertTableDialogProps {
  insert: (rows: number, columns: number) => void;
  close: () => void;
}

const MAX_COLUMNS = 50;
const MAX_ROWS = 200;

function whole(value: number, max: number): boolean {
  return Number.isInteger(value) && value >= 1 && value <= max;
}

/** Why Insert is off: one line per field out of its range. */
export function tableSizeProblems(rows: number, columns: number): string[] {
  const problems: string[] = [];
  if (!whole(columns, MAX_COLUMNS))
    problems.push(`Enter a number of columns from 1 to ${MAX_COLUMNS}.`);
  if (!whole(rows, MAX_ROWS)) problems.push(`Enter a number of rows from 1 to ${MAX_ROWS}.`);
  return problems;
}

export function InsertTableDialog({ insert, close }: InsertTableDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  useModalDialog(dialog);
  const [columns, setColumns] = useState(3);
  const [rows, setRows] = useState(3);
  const problems = tableSizeProblems(rows, columns);
  const valid = problems.length === 0;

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
            max={MAX_COLUMNS}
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
            max={MAX_ROWS}
            value={Number.isNaN(rows) ? "" : rows}
            onChange={(event) => setRows(event.currentTarget.valueAsNumber)}
          />
        </label>
        <p>Markdown tables include a header and at least one body row.</p>
        {problems.map((problem) => (
          <p key={problem} role="alert">
            {problem}
          </p>
        ))}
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
