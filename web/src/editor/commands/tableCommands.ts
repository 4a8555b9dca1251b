import type { Node, NodeType, Schema } from "@milkdown/kit/prose/model";
import {
  NodeSelection,
  Selection,
  TextSelection,
  type Command,
  type EditorState,
  type Transaction,
} from "@milkdown/kit/prose/state";
import { CellSelection } from "@milkdown/kit/prose/tables";

export const TABLE_COMMANDS = [
  "selectTable",
  "selectRow",
  "selectColumn",
  "removeTable",
  "rowBefore",
  "row",
  "removeRow",
  "column",
  "columnBefore",
  "removeColumn",
] as const;

export type TableCommand = (typeof TABLE_COMMANDS)[number];

interface TableAt {
  table: Node;
  pos: number;
  rows: Node[];
  /** Row of the selection start, capped at the last row. */
  r: number;
  /** Cell of the selection start in its row, capped at that row's last cell. */
  c: number;
}

function findTable(state: EditorState): TableAt | null {
  const { $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    const table = $from.node(depth);
    if (table.type.name !== "table") continue;
    const rows: Node[] = [];
    table.forEach((row) => rows.push(row));
    const r = Math.min($from.index(depth), rows.length - 1);
    const cellIndex = $from.depth > depth ? $from.index(depth + 1) : 0;
    const c = Math.min(cellIndex, Math.max(0, (rows[r]?.childCount ?? 1) - 1));
    return { table, pos: $from.before(depth), rows, r, c };
  }
  return null;
}

interface Types {
  headerRow: NodeType;
  row: NodeType;
  header: NodeType;
  cell: NodeType;
  paragraph: NodeType;
}

function tableTypes(schema: Schema): Types | null {
  const { table_header_row, table_row, table_header, table_cell, paragraph } =
    schema.nodes;
  if (
    !table_header_row ||
    !table_row ||
    !table_header ||
    !table_cell ||
    !paragraph
  )
    return null;
  return {
    headerRow: table_header_row,
    row: table_row,
    header: table_header,
    cell: table_cell,
    paragraph,
  };
}

function cells(row: Node): Node[] {
  const list: Node[] = [];
  row.forEach((cell) => list.push(cell));
  return list;
}

function emptyCell(
  type: NodeType,
  types: Types,
  like: Node | null | undefined,
): Node {
  return type.create(
    like ? { alignment: like.attrs.alignment } : null,
    types.paragraph.create(),
  );
}

function newBodyRow(types: Types, header: Node): Node {
  return types.row.create(
    null,
    cells(header).map((cell) => emptyCell(types.cell, types, cell)),
  );
}

function retype(row: Node, rowType: NodeType, cellType: NodeType): Node {
  return rowType.create(
    row.attrs,
    cells(row).map((cell) =>
      cellType.create(cell.attrs, cell.content, cell.marks),
    ),
  );
}

function cellPos(tablePos: number, rows: Node[], r: number, c: number): number {
  let pos = tablePos + 1;
  for (let i = 0; i < r; i++) pos += rows[i]?.nodeSize ?? 0;
  pos += 1;
  const row = rows[r];
  for (let i = 0; row !== undefined && i < Math.min(c, row.childCount); i++)
    pos += row.child(i).nodeSize;
  return pos;
}

function replaceWithParagraph(
  tr: Transaction,
  at: TableAt,
  types: Types,
): Transaction {
  tr.replaceWith(at.pos, at.pos + at.table.nodeSize, types.paragraph.create());
  return tr
    .setSelection(TextSelection.create(tr.doc, at.pos + 1))
    .scrollIntoView();
}

// Replaces the table with one built from `rows` and puts the cursor at the start of
// the text of cell (r, c).
function rebuild(
  tr: Transaction,
  at: TableAt,
  rows: Node[],
  r: number,
  c: number,
): Transaction {
  const table = at.table.type.create(at.table.attrs, rows, at.table.marks);
  tr.replaceWith(at.pos, at.pos + at.table.nodeSize, table);
  const target = cellPos(at.pos, rows, r, c) + 2;
  const $target = tr.doc.resolve(Math.min(target, tr.doc.content.size));
  return tr.setSelection(Selection.near($target)).scrollIntoView();
}

function build(
  command: TableCommand,
  state: EditorState,
  at: TableAt,
  types: Types,
): Transaction | null {
  const { rows, r, c } = at;
  const header = rows[0];
  if (header === undefined) return null;
  const tr = state.tr;
  const lastRow = rows.length - 1;
  switch (command) {
    case "selectTable":
      return tr.setSelection(NodeSelection.create(state.doc, at.pos));
    case "selectRow": {
      const count = rows[r]?.childCount ?? 0;
      if (count === 0) return null;
      return tr.setSelection(
        CellSelection.create(
          state.doc,
          cellPos(at.pos, rows, r, 0),
          cellPos(at.pos, rows, r, count - 1),
        ),
      );
    }
    case "selectColumn": {
      const lastCell = (rows[lastRow]?.childCount ?? 1) - 1;
      return tr.setSelection(
        CellSelection.create(
          state.doc,
          cellPos(at.pos, rows, 0, Math.min(c, header.childCount - 1)),
          cellPos(at.pos, rows, lastRow, Math.min(c, lastCell)),
        ),
      );
    }
    case "removeTable":
      return replaceWithParagraph(tr, at, types);
    case "rowBefore": {
      if (r > 0) {
        const next = [
          ...rows.slice(0, r),
          newBodyRow(types, header),
          ...rows.slice(r),
        ];
        return rebuild(tr, at, next, r, c);
      }
      const newHeader = types.headerRow.create(
        null,
        cells(header).map((cell) => emptyCell(types.header, types, cell)),
      );
      const demoted = retype(header, types.row, types.cell);
      return rebuild(tr, at, [newHeader, demoted, ...rows.slice(1)], 0, c);
    }
    case "row": {
      const next = [
        ...rows.slice(0, r + 1),
        newBodyRow(types, header),
        ...rows.slice(r + 1),
      ];
      return rebuild(tr, at, next, r + 1, c);
    }
    case "removeRow": {
      let next = rows.filter((_, index) => index !== r);
      if (r === 0 && next[0] !== undefined)
        next = [
          retype(next[0], types.headerRow, types.header),
          ...next.slice(1),
        ];
      const first = next[0];
      if (first === undefined) return replaceWithParagraph(tr, at, types);
      if (next.length === 1) next = [first, newBodyRow(types, first)];
      return rebuild(tr, at, next, Math.min(r, next.length - 1), c);
    }
    case "column":
    case "columnBefore": {
      const offset = command === "column" ? 1 : 0;
      const next = rows.map((row, index) => {
        const list = cells(row);
        const like = list[Math.min(c, list.length - 1)];
        const type = index === 0 ? types.header : types.cell;
        list.splice(
          Math.min(c + offset, list.length),
          0,
          emptyCell(type, types, like),
        );
        return row.type.create(row.attrs, list, row.marks);
      });
      return rebuild(tr, at, next, r, c + offset);
    }
    case "removeColumn": {
      if (header.childCount <= 1) return replaceWithParagraph(tr, at, types);
      const next = rows.map((row) => {
        const list = cells(row).filter((_, index) => index !== c);
        return row.type.create(row.attrs, list, row.marks);
      });
      const cellsLeft = next[Math.min(r, next.length - 1)]?.childCount ?? 1;
      return rebuild(tr, at, next, r, Math.min(c, cellsLeft - 1));
    }
  }
}

/** The named table edit as a command; it does not apply outside a table. */
export function tableCommand(command: TableCommand): Command {
  return (state, dispatch) => {
    const at = findTable(state);
    const types = tableTypes(state.schema);
    if (at === null || types === null) return false;
    const tr = build(command, state, at, types);
    if (tr === null) return false;
    dispatch?.(tr);
    return true;
  };
}
