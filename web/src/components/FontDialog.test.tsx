import { act } from "react";
import {
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  type Mock,
} from "vitest";
import { normalizeAppearance } from "../appearance/normalizeAppearance";
import { installDialogKeyboard } from "../hooks/dialogKeyboard";
import { installDialogPolyfill } from "../testing/jsdomDialog";
import {
  buttonNamed,
  cleanup,
  click,
  pressKey,
  render,
  typeInto,
} from "../testing/render";
import {
  FontDialog,
  pointsText,
  validPoints,
  type FontPatch,
} from "./FontDialog";

beforeAll(installDialogPolyfill);

let apply: Mock<(patch: FontPatch) => void>;
let close: Mock<() => void>;
let removeKeys: () => void;

async function open(fontSize = 16, extra: object = {}) {
  const root = await render(
    <FontDialog
      value={normalizeAppearance({ fontSize, ...extra })}
      apply={apply}
      close={close}
    />,
  );
  const dialog = root.querySelector("dialog")!;
  return {
    dialog,
    size: dialog.querySelector<HTMLInputElement>('input[type="number"]')!,
    family: dialog.querySelector<HTMLSelectElement>(
      'select[aria-label="Font family"]',
    )!,
    style: dialog.querySelector<HTMLSelectElement>(
      'select[aria-label="Font style"]',
    )!,
    preview: dialog.querySelector<HTMLElement>(".font-preview")!,
    applyButton: buttonNamed(dialog, "Apply"),
  };
}

beforeEach(() => {
  apply = vi.fn();
  close = vi.fn();
  removeKeys = installDialogKeyboard();
});

afterEach(() => {
  removeKeys();
  cleanup();
});

describe("FontDialog", () => {
  it("opens modal with the record's family, size in points and style", async () => {
    const { dialog, size, family, style } = await open(14.6667, {
      fontFamily: "Georgia",
      fontStyle: "boldItalic",
    });
    expect(dialog.open).toBe(true);
    expect(dialog.className).toBe("quorvane-dialog font-dialog");
    expect(size.value).toBe("11");
    expect([size.min, size.max, size.step, size.required]).toEqual([
      "6",
      "72",
      "any",
      true,
    ]);
    expect(family.value).toBe("Georgia");
    expect([...family.options].map((o) => o.value)).toEqual([
      "Segoe UI",
      "Arial",
      "Calibri",
      "Consolas",
      "Cascadia Code",
      "Georgia",
      "Times New Roman",
    ]);
    expect(style.value).toBe("boldItalic");
    expect(pointsText(16)).toBe("12");
  });

  it.each<[string, number]>([
    ["10.5", 14],
    ["6", 8],
    ["72", 96],
    ["12.75", 17],
  ])(
    "applies %s pt as %d px with the chosen family and style",
    async (points, px) => {
      const { size, family, style, applyButton } = await open();
      await typeInto(family, "Consolas");
      await typeInto(style, "italic");
      await typeInto(size, points);
      expect(applyButton.disabled).toBe(false);
      await click(applyButton);
      expect(apply).toHaveBeenCalledWith({
        fontFamily: "Consolas",
        fontSize: px,
        fontStyle: "italic",
      });
    },
  );

  it.each(["5.9", "72.5", "-6", ".5", "1e1", ""])(
    "refuses %o: Apply disabled, Enter applies nothing, preview at 12 pt",
    async (points) => {
      const { size, applyButton, preview } = await open(20);
      await typeInto(size, points);
      expect(validPoints(points)).toBeNull();
      expect(applyButton.disabled).toBe(true);
      await pressKey(size, "Enter");
      expect(apply).not.toHaveBeenCalled();
      expect(preview.style.fontSize).toBe("12pt");
    },
  );

  it("Enter in the size field submits a valid size", async () => {
    const { size } = await open();
    await typeInto(size, "9");
    await pressKey(size, "Enter");
    expect(apply).toHaveBeenCalledWith({
      fontFamily: "Segoe UI",
      fontSize: 12,
      fontStyle: "regular",
    });
  });

  it("previews the typed size, family, weight and slant", async () => {
    const { size, family, style, preview } = await open();
    await typeInto(size, "20");
    await typeInto(family, "Times New Roman");
    await typeInto(style, "bold");
    expect(preview.textContent).toBe(
      "The quick brown fox jumps over the lazy dog.",
    );
    expect(preview.style.fontSize).toBe("20pt");
    expect(preview.style.fontFamily).toContain("Times New Roman");
    expect([preview.style.fontWeight, preview.style.fontStyle]).toEqual([
      "700",
      "normal",
    ]);
    await typeInto(style, "italic");
    expect([preview.style.fontWeight, preview.style.fontStyle]).toEqual([
      "400",
      "italic",
    ]);
  });

  it("Reset font restores the defaults without applying", async () => {
    const { dialog, size, family, style } = await open(30, {
      fontFamily: "Arial",
      fontStyle: "bold",
    });
    await click(buttonNamed(dialog, "Reset font"));
    expect([family.value, size.value, style.value]).toEqual([
      "Segoe UI",
      "12",
      "regular",
    ]);
    expect(apply).not.toHaveBeenCalled();
    expect(close).not.toHaveBeenCalled();
  });

  it("Cancel, Escape and the dialog's cancel close without applying", async () => {
    const { dialog, size } = await open();
    await click(buttonNamed(dialog, "Cancel"));
    await pressKey(size, "Escape");
    const cancel = new Event("cancel", { cancelable: true });
    act(() => {
      dialog.dispatchEvent(cancel);
    });
    expect(close).toHaveBeenCalledTimes(3);
    // The dialog stays open until its owner unmounts it.
    expect(cancel.defaultPrevented).toBe(true);
    expect(apply).not.toHaveBeenCalled();
  });

  it("gives its buttons r, c and a", async () => {
    const { dialog } = await open();
    await act(async () => undefined);
    expect(
      [...dialog.querySelectorAll(".dialog-actions button")].map((b) =>
        b.getAttribute("data-dialog-key"),
      ),
    ).toEqual(["r", "c", "a"]);
    await pressKey(dialog, "a", { altKey: true });
    expect(apply).toHaveBeenCalledTimes(1);
  });
});
