import "../editor/testing/domShims";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PageSetup } from "../appearance/normalizePageSetup";
import { byName, click, render, typeInto, type Rendered } from "../editor/fixtures/render";
import { DEFAULT_PAGE_SETUP, PageSetupDialog } from "./PageSetupDialog";

let rendered: Rendered | undefined;
afterEach(() => rendered?.unmount());

function open(value: PageSetup | null) {
  const apply = vi.fn<(setup: PageSetup) => void>();
  const close = vi.fn();
  rendered = render(<PageSetupDialog value={value} apply={apply} close={close} />);
  const { container } = rendered;
  const margin = (name: string) => byName<HTMLInputElement>(container, `${name} margin`);
  const ok = byName<HTMLButtonElement>(container, "OK");
  const preview = () => [...container.querySelectorAll(".mini-page p")].map((p) => p.textContent);
  return { apply, close, container, margin, ok, preview };
}

function choose(select: HTMLSelectElement, value: string) {
  act(() => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

describe("PageSetupDialog", () => {
  it("starts from the defaults and previews the header and footer as typed", () => {
    const { margin, preview, container } = open(null);
    expect(["left", "right", "top", "bottom"].map((name) => margin(name).value)).toEqual(["20", "20", "25", "25"]);
    expect(preview()).toEqual([" ", "Quorvane", "Formatted document", "Headings and text", "Lists and tables", " "]);
    typeInto(byName(container, "Header").querySelector("input")!, "Page &p");
    expect(preview()[0]).toBe("Page &p");
  });

  it.each([
    ["empty", ""],
    ["above 75", "76"],
    ["below 0", "-1"],
  ])("turns OK off while a margin is %s", (_name, text) => {
    const { margin, ok } = open(null);
    typeInto(margin("top"), text);
    expect(ok.disabled).toBe(true);
    typeInto(margin("top"), "30");
    expect(ok.disabled).toBe(false);
  });

  it("applies the fields as edited and cancels without applying", () => {
    const { apply, close, container, margin, ok } = open({ ...DEFAULT_PAGE_SETUP, paper: "Legal" });
    choose(container.querySelector("select")!, "A4");
    choose(byName(container, "Orientation"), "landscape");
    typeInto(margin("left"), "12");
    typeInto(byName(container, "Footer").querySelector("input")!, "&f");
    expect(container.querySelector(".mini-page")?.className).toBe("mini-page landscape");
    click(ok);
    expect(apply.mock.calls).toEqual([
      [{ ...DEFAULT_PAGE_SETUP, paper: "A4", orientation: "landscape", left: 12, footer: "&f" }],
    ]);
    click(byName(container, "Cancel"));
    expect(close).toHaveBeenCalledOnce();
  });
});
