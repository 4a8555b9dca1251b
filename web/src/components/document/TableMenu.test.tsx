import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installDialogPolyfill } from "../../testing/jsdomDialog";
import {
  buttonNamed,
  cleanup,
  click,
  render,
  typeInto,
} from "../../testing/render";
import { InsertTableDialog } from "./InsertTableDialog";
import { TableMenu } from "./TableMenu";

installDialogPolyfill();
afterEach(cleanup);

function setup(ready = true, inTable = false) {
  const insert = vi.fn();
  const edit = vi.fn();
  return {
    insert,
    edit,
    menu: (
      <TableMenu ready={ready} inTable={inTable} insert={insert} edit={edit} />
    ),
  };
}

describe("TableMenu", () => {
  it("does not open before the editor has started", async () => {
    const { menu } = setup(false);
    const root = await render(menu);
    const summary = root.querySelector("summary")!;
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    summary.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
  });

  it("names the picker's sizes and inserts the one clicked", async () => {
    const { menu, insert } = setup();
    const root = await render(menu);
    const cells = [
      ...root.querySelectorAll<HTMLButtonElement>(".table-grid button"),
    ];
    expect(cells).toHaveLength(25);
    expect(cells[0]!.getAttribute("aria-label")).toBe("1 columns, 1 rows");
    expect(cells[7]!.title).toBe("3 columns, 2 rows");
    expect(cells[24]!.getAttribute("aria-label")).toBe("5 columns, 5 rows");
    await act(async () => {
      cells[7]!.dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
    });
    expect(root.querySelector(".table-size-label")?.textContent).toBe("3 × 2");
    expect(
      cells.filter((cell) => cell.classList.contains("selected")),
    ).toHaveLength(6);
    await act(async () => {
      root
        .querySelector(".table-grid")!
        .dispatchEvent(
          new MouseEvent("mouseout", {
            bubbles: true,
            relatedTarget: document.body,
          }),
        );
    });
    expect(root.querySelector(".table-size-label")?.textContent).toBe(
      "Insert table",
    );
    await click(cells[0]!);
    await click(cells[24]!);
    expect(insert.mock.calls).toEqual([
      [1, 1],
      [5, 5],
    ]);
  });

  it.each([
    [false, true],
    [true, false],
  ])(
    "in a table: %s, Edit table entries disabled: %s",
    async (inTable, disabled) => {
      const { menu, edit } = setup(true, inTable);
      const root = await render(menu);
      const entries = [
        ...root.querySelectorAll<HTMLButtonElement>(
          ".window-submenu .window-submenu button",
        ),
      ];
      expect(entries.map((entry) => entry.textContent)).toEqual([
        "Column left",
        "Column right",
        "Row above",
        "Row below",
        "Table",
        "Column",
        "Row",
        "Table",
        "Column",
        "Row",
      ]);
      expect(entries.every((entry) => entry.disabled === disabled)).toBe(true);
      if (!disabled) {
        await click(entries[0]!);
        await click(entries[9]!);
        expect(edit.mock.calls).toEqual([["columnBefore"], ["removeRow"]]);
      }
    },
  );
});

describe("InsertTableDialog", () => {
  const COLUMNS = "Enter a number of columns from 1 to 50.";
  const ROWS = "Enter a number of rows from 1 to 200.";
  it.each<[string, string, string[]]>([
    ["3", "3", []],
    ["50", "200", []],
    ["51", "3", [COLUMNS]],
    ["3", "201", [ROWS]],
    ["0", "3", [COLUMNS]],
    ["3", "2.5", [ROWS]],
    ["", "", [COLUMNS, ROWS]],
  ])(
    "columns %j and rows %j: Insert is off while it says %j",
    async (columns, rows, problems) => {
      const insert = vi.fn();
      const root = await render(
        <InsertTableDialog insert={insert} close={() => {}} />,
      );
      const [columnField, rowField] = [...root.querySelectorAll("input")];
      await typeInto(columnField!, columns);
      await typeInto(rowField!, rows);
      expect(buttonNamed(root, "Insert").disabled).toBe(problems.length > 0);
      expect(
        [...root.querySelectorAll("[role=alert]")].map((line) => line.textContent),
      ).toEqual(problems);
    },
  );

  it("starts at 3 × 3 and inserts on submit after closing", async () => {
    const calls: string[] = [];
    const root = await render(
      <InsertTableDialog
        insert={(rows, columns) => calls.push(`insert ${rows}×${columns}`)}
        close={() => calls.push("close")}
      />,
    );
    expect(
      [...root.querySelectorAll("input")].map((field) => field.value),
    ).toEqual(["3", "3"]);
    await act(async () => root.querySelector("form")!.requestSubmit());
    expect(calls).toEqual(["close", "insert 3×3"]);
  });
});
