import { describe, expect, it } from "vitest";
import {
  editorKeyAction,
  type EditorKeyAction,
  type KeyLike,
} from "./editorKeys";

function key(combo: string): KeyLike {
  const parts = combo.split("+");
  const name = parts.pop() ?? "";
  return {
    key: name,
    ctrlKey: parts.includes("Ctrl"),
    metaKey: parts.includes("Meta"),
    shiftKey: parts.includes("Shift"),
    altKey: parts.includes("Alt"),
  };
}

const surface = { inSurface: true, linkDialogOpen: false };
const elsewhere = { inSurface: false, linkDialogOpen: false };

describe("editorKeyAction", () => {
  it.each<[string, typeof surface, EditorKeyAction | null, boolean?]>([
    ["Ctrl+Shift+X", surface, { kind: "strike" }, true],
    ["Meta+Shift+X", surface, { kind: "strike" }, true],
    ["Ctrl+Shift+x", surface, { kind: "strike" }, true],
    ["Ctrl+Shift+X", elsewhere, null],
    ["Ctrl+Alt+Shift+X", surface, null],
    ["Ctrl+Shift+C", surface, { kind: "codeBlock" }, true],
    ["Ctrl+Shift+C", elsewhere, null],
    ["Ctrl+2", surface, { kind: "heading", level: 2 }, true],
    ["Meta+6", surface, { kind: "heading", level: 6 }, true],
    ["Ctrl+7", surface, null],
    ["Ctrl+1", elsewhere, null],
    ["Ctrl+Shift+1", surface, null],
    ["Ctrl+K", elsewhere, { kind: "link" }, false],
    ["Ctrl+Alt+Shift+K", surface, { kind: "link" }, false],
    ["Ctrl+F", elsewhere, { kind: "find" }, false],
    ["Meta+Shift+F", surface, { kind: "find" }, false],
    ["Ctrl+H", surface, { kind: "replace" }, false],
    ["Ctrl+G", elsewhere, { kind: "goto" }, false],
    ["F3", elsewhere, { kind: "findNext" }, false],
    ["Shift+F3", surface, { kind: "findPrevious" }, false],
    ["F5", elsewhere, { kind: "dateTime" }, false],
    ["Ctrl+B", surface, null],
    ["Ctrl+Z", surface, null],
    ["K", surface, null],
  ])("%s", (combo, context, action, stop) => {
    const decision = editorKeyAction(key(combo), context);
    expect(decision?.action ?? null).toEqual(action);
    if (decision !== null) expect(decision.stop).toBe(stop);
  });

  it("leaves Ctrl+K alone while the link dialog is open", () => {
    expect(
      editorKeyAction(key("Ctrl+K"), { inSurface: true, linkDialogOpen: true }),
    ).toBeNull();
  });
});
