import { describe, expect, it } from "vitest";
import { fileKeyAction, type KeyChord } from "./fileKeys";

const chord = (key: string, mods: Partial<KeyChord> = {}): KeyChord => ({
  key,
  ctrlKey: true,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe("fileKeyAction", () => {
  it.each<[string, KeyChord, string | null]>([
    ["Ctrl+N", chord("n"), "newTab"],
    ["Meta+N", chord("n", { ctrlKey: false, metaKey: true }), "newTab"],
    ["Ctrl+O", chord("O"), "open"],
    ["Ctrl+S", chord("s"), "save"],
    ["Ctrl+Shift+S", chord("S", { shiftKey: true }), "saveAs"],
    ["Ctrl+Alt+S", chord("s", { altKey: true }), "saveAll"],
    ["Ctrl+P", chord("p"), "print"],
    ["Ctrl+Shift+N", chord("N", { shiftKey: true }), "newWindow"],
    ["Ctrl+W", chord("w"), "closeTab"],
    ["Ctrl+Shift+W", chord("W", { shiftKey: true }), "closeWindow"],
    ["Ctrl+Alt+W", chord("w", { altKey: true }), null],
    ["Ctrl+Shift+Alt+S", chord("S", { shiftKey: true, altKey: true }), null],
    ["S alone", chord("s", { ctrlKey: false }), null],
    ["Ctrl+B", chord("b"), null],
  ])("%s", (_, pressed, action) => {
    expect(fileKeyAction(pressed)).toBe(action);
  });
});
