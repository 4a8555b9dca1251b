import { describe, expect, it } from "vitest";
import { ActionTable, type ActionSpec } from "./actionTable";
import { PAGE_ACTIONS } from "./pageActions";

const run = () => undefined;

describe("ActionTable", () => {
  it.each<[string, ActionSpec, ActionSpec]>([
    ["the same key", { id: "a", label: "A", shortcut: "Ctrl+S" }, { id: "b", label: "B", shortcut: "Ctrl+S" }],
    ["the same key for another taker", { id: "a", label: "A", shortcut: "Ctrl+Z", scope: "surface" }, { id: "b", label: "B", shortcut: "Ctrl+Z", scope: "editor" }],
    ["a key that ignores Shift", { id: "a", label: "A", shortcut: "Ctrl+F", anyModifiers: ["Shift"] }, { id: "b", label: "B", shortcut: "Ctrl+Shift+F" }],
    ["letters in either case", { id: "a", label: "A", shortcut: "Ctrl+k" }, { id: "b", label: "B", shortcut: "Ctrl+K" }],
  ])("refuses two actions on one shortcut: %s", (_, first, second) => {
    expect(() => new ActionTable([first, second])).toThrow(`"b" and "a" both take ${second.shortcut}.`);
  });

  it("keeps keys apart that differ in a modifier, and refuses a repeated id or an unknown modifier", () => {
    const table = new ActionTable([
      { id: "save", label: "Save", shortcut: "Ctrl+S" },
      { id: "saveAs", label: "Save As", shortcut: "Ctrl+Shift+S" },
      { id: "saveAll", label: "Save all", shortcut: "Ctrl+Alt+S" },
      { id: "next", label: "Next", shortcut: "F3", anyModifiers: ["Ctrl"] },
      { id: "previous", label: "Previous", shortcut: "Shift+F3", anyModifiers: ["Ctrl"] },
    ]);
    const press = (key: string, shiftKey = false, ctrlKey = true) =>
      table.forKey({ key, ctrlKey, metaKey: false, shiftKey, altKey: false }, "window")?.id ?? null;
    expect([press("s"), press("S", true), press("F3", false, false), press("F3", true)]).toEqual(["save", "saveAs", "next", "previous"]);
    expect(() => new ActionTable([{ id: "a", label: "A" }, { id: "a", label: "B" }])).toThrow('Two actions are named "a".');
    expect(() => new ActionTable([{ id: "a", label: "A", shortcut: "Cmd+A" }])).toThrow('unknown modifier "Cmd"');
  });

  it("gives a menu its rows in order with their owner's state", () => {
    const rows = PAGE_ACTIONS.rows(["saveAs", "exit"], {
      saveAs: { enabled: false, run },
      exit: { enabled: true, run },
    });
    expect(rows.map(({ label, shortcut, enabled }) => [label, shortcut, enabled])).toEqual([
      ["Save As…", "Ctrl+Shift+S", false],
      ["Exit", undefined, true],
    ]);
  });
});
