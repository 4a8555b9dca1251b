import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { assignAccessKeys, installDialogKeyboard } from "./dialogKeyboard";

function dialog(
  labels: string[],
  options: { open?: boolean; primary?: string } = {},
) {
  const element = document.createElement("dialog");
  if (options.open !== false) element.setAttribute("open", "");
  const field = document.createElement("input");
  const notes = document.createElement("textarea");
  const actions = document.createElement("div");
  actions.className = "dialog-actions";
  for (const label of labels) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = ` ${label} `;
    if (label === options.primary) button.className = "primary";
    actions.append(button);
  }
  element.append(field, notes, actions);
  document.body.append(element);
  return element;
}

function keysOf(element: HTMLDialogElement): (string | null)[] {
  return [...element.querySelectorAll("button")].map((b) =>
    b.getAttribute("data-dialog-key"),
  );
}

function button(element: HTMLElement, label: string): HTMLButtonElement {
  return [...element.querySelectorAll("button")].find(
    (b) => b.textContent?.trim() === label,
  )!;
}

function press(target: EventTarget, key: string, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent("keydown", {
    key,
    bubbles: true,
    cancelable: true,
    ...init,
  });
  target.dispatchEvent(event);
  return event;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("access keys", () => {
  it.each<[string, string[], (string | null)[]]>([
    ["save prompt", ["Cancel", "Don't Save", "Save"], ["c", "n", "s"]],
    ["Font dialog", ["Reset font", "Cancel", "Apply"], ["r", "c", "a"]],
    ["shared first letter", ["Save", "Save all"], ["s", "a"]],
    ["single OK", ["OK"], ["o"]],
    ["Insert table", ["Cancel", "Insert"], ["c", "i"]],
    ["close wins over the first letter", ["Close"], ["c"]],
    ["case is ignored", ["DON'T SAVE", "SAVE AS"], ["n", "s"]],
    ["labels run out of letters", ["a", "a", "a"], ["a", null, null]],
    ["a non-letter first character", ["1 page", "× Dismiss"], ["1", "×"]],
  ])("%s", (_, labels, expected) => {
    const element = dialog(labels);
    assignAccessKeys();
    expect(keysOf(element)).toEqual(expected);
  });

  it("announces the key in the tooltip and to assistive technology, and counts letters per dialog", () => {
    const first = dialog(["Save"]);
    const second = dialog(["Save"]);
    assignAccessKeys();
    const save = button(first, "Save");
    // The engine's own access key would press the button a second time.
    expect(save.accessKey).toBe("");
    expect(save.getAttribute("aria-keyshortcuts")).toBe("Alt+S");
    expect(save.title).toBe("Save (Alt+S)");
    expect(keysOf(second)).toEqual(["s"]);
  });

  it("leaves closed dialogs alone and assigns when one opens or gains buttons", async () => {
    const element = dialog(["Cancel", "Apply"], { open: false });
    const remove = installDialogKeyboard();
    expect(keysOf(element)).toEqual([null, null]);
    element.setAttribute("open", "");
    await Promise.resolve();
    expect(keysOf(element)).toEqual(["c", "a"]);

    const extra = document.createElement("button");
    extra.textContent = "Also";
    element.querySelector(".dialog-actions")!.prepend(extra);
    await Promise.resolve();
    // Reassigned in document order: "Also" now takes a before "Apply" can.
    expect(keysOf(element)).toEqual(["a", "c", "p"]);
    remove();
  });
});

describe("dialog keys", () => {
  let remove: () => void;
  beforeEach(() => {
    remove = installDialogKeyboard();
  });
  afterEach(() => remove());

  function prompt() {
    const element = dialog(["Cancel", "Don't Save", "Save"], {
      primary: "Save",
    });
    assignAccessKeys();
    const clicks: string[] = [];
    for (const b of element.querySelectorAll("button")) {
      b.addEventListener("click", () => clicks.push(b.textContent!.trim()));
    }
    return { element, clicks };
  }

  it("Enter presses the primary button from any single-line field", () => {
    const { element, clicks } = prompt();
    const event = press(element.querySelector("input")!, "Enter");
    expect(clicks).toEqual(["Save"]);
    expect(event.defaultPrevented).toBe(true);
  });

  it("Enter in a multi-line field stays a line break", () => {
    const { element, clicks } = prompt();
    const event = press(element.querySelector("textarea")!, "Enter");
    expect(clicks).toEqual([]);
    expect(event.defaultPrevented).toBe(false);
  });

  it("a disabled target swallows the key without a click", () => {
    const { element, clicks } = prompt();
    button(element, "Save").disabled = true;
    const event = press(element.querySelector("input")!, "Enter");
    expect(clicks).toEqual([]);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each<[string, KeyboardEventInit, string[], boolean]>([
    ["n", {}, ["Don't Save"], true],
    ["N", { shiftKey: true }, ["Don't Save"], true],
    ["s", { altKey: true }, ["Save"], true],
    ["C", { altKey: true, shiftKey: true }, ["Cancel"], true],
    ["x", { altKey: true }, [], false],
    ["1", { altKey: true }, [], false],
    ["s", {}, [], false],
    ["n", { ctrlKey: true }, [], false],
  ])("key %s %o clicks %o", (key, init, clicks, prevented) => {
    const prompted = prompt();
    const event = press(prompted.element.querySelector("input")!, key, init);
    expect(prompted.clicks).toEqual(clicks);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it("N alone is ordinary typing in a dialog without Don't Save", () => {
    const element = dialog(["Cancel", "OK"], { primary: "OK" });
    assignAccessKeys();
    const event = press(element.querySelector("input")!, "n");
    expect(event.defaultPrevented).toBe(false);
  });

  it("Escape raises a cancelable cancel on the dialog and never reaches the editor", () => {
    const { element } = prompt();
    const editor = document.createElement("div");
    editor.contentEditable = "true";
    document.body.prepend(editor);
    const editorKeys = vi.fn();
    editor.addEventListener("keydown", editorKeys);
    window.addEventListener("keydown", editorKeys);
    const cancel = vi.fn((event: Event) => expect(event.cancelable).toBe(true));
    element.addEventListener("cancel", cancel);

    const event = press(editor, "Escape");
    window.removeEventListener("keydown", editorKeys);
    expect(cancel).toHaveBeenCalledTimes(1);
    expect(editorKeys).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it("only the first open dialog in document order answers", () => {
    const first = dialog(["Cancel", "OK"], { primary: "OK" });
    const second = prompt();
    const firstClicks: string[] = [];
    button(first, "OK").addEventListener("click", () => firstClicks.push("OK"));
    press(second.element.querySelector("input")!, "Enter");
    press(document.body, "s", { altKey: true });
    expect(firstClicks).toEqual(["OK"]);
    expect(second.clicks).toEqual([]);
  });

  it("does nothing during composition or without an open dialog", () => {
    const { element, clicks } = prompt();
    press(element.querySelector("input")!, "Enter", { isComposing: true });
    element.removeAttribute("open");
    const event = press(document.body, "Escape");
    expect(clicks).toEqual([]);
    expect(event.defaultPrevented).toBe(false);
  });

  it("removing the handler stops both the keys and the observer", async () => {
    remove();
    const { element, clicks } = prompt();
    press(element.querySelector("input")!, "Enter");
    expect(clicks).toEqual([]);
    const late = dialog(["OK"]);
    await Promise.resolve();
    expect(keysOf(late)).toEqual([null]);
    remove = () => undefined;
  });
});
