import "../../editor/testing/domShims";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { byName, click, render, typeInto, type Rendered } from "../../editor/fixtures/render";
import { GoToLineDialog } from "./GoToLineDialog";

let rendered: Rendered | undefined;
afterEach(() => rendered?.unmount());

function open(maximum = 3, current = 2) {
  const go = vi.fn();
  const cancel = vi.fn();
  rendered = render(<GoToLineDialog maximum={maximum} current={current} go={go} cancel={cancel} />);
  const { container } = rendered;
  const field = byName<HTMLInputElement>(container, "Line number");
  const submit = () => click(byName(container, "Go"));
  const error = () => container.querySelector('[role="alert"]')?.textContent ?? null;
  return { go, cancel, field, submit, error, container };
}

describe("GoToLineDialog", () => {
  it("opens on the current line, focused, with its range in the label", () => {
    const { field, container } = open();
    expect([field.value, document.activeElement]).toEqual(["2", field]);
    expect(field.closest("label")?.textContent).toBe("Line number (1–3)");
    expect(container.querySelector("dialog")?.open).toBe(true);
  });

  it.each(["2.5", "0", "4", ""])("refuses %j and stays open", (text) => {
    const { field, submit, error, go, container } = open();
    typeInto(field, text);
    submit();
    expect(error()).toBe("Enter a line number from 1 to 3.");
    expect(go).not.toHaveBeenCalled();
    expect(container.querySelector("dialog")?.open).toBe(true);
  });

  it("goes to a valid line", () => {
    const { field, submit, go, error } = open();
    typeInto(field, "3");
    submit();
    expect([go.mock.calls, error()]).toEqual([[[3]], null]);
  });

  it("cancels from its button and from Escape", () => {
    const { cancel, container } = open();
    click(byName(container, "Cancel"));
    const escape = new Event("cancel", { cancelable: true });
    act(() => {
      container.querySelector("dialog")?.dispatchEvent(escape);
    });
    expect([cancel.mock.calls.length, escape.defaultPrevented]).toEqual([2, true]);
  });
});
