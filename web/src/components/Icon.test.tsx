import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "../testing/render";
import type { IconName } from "../actions/iconName";
import { Icon, iconNames } from "./Icon";

afterEach(cleanup);

// Drawing elements per icon: paths, plus the circles and rectangles some icons carry.
const SHAPES: Record<IconName, string> = {
  wrap: "path",
  tabs: "path path",
  spell: "path",
  print: "path circle",
  bold: "path",
  italic: "path",
  strike: "path",
  list: "path circle circle circle",
  ordered: "path",
  clear: "path",
  table: "rect path",
  undo: "path",
  redo: "path",
  link: "path",
  find: "circle path",
  replace: "path circle path",
  goto: "path",
  clock: "circle path",
  plus: "path",
  close: "path",
  window: "rect path",
  open: "path",
  save: "path",
  saveAs: "path",
  trash: "path",
};

describe("Icon", () => {
  it("knows exactly the icon set's names", () => {
    expect([...iconNames].sort()).toEqual(Object.keys(SHAPES).sort());
  });

  it.each(iconNames)(
    "%s is a decorative stroked 18 × 18 drawing",
    async (name) => {
      const root = await render(<Icon name={name} />);
      const svg = root.querySelector("svg")!;
      expect(svg.getAttribute("class")).toBe("toolbar-icon");
      expect(
        [
          "viewBox",
          "fill",
          "stroke",
          "stroke-width",
          "stroke-linecap",
          "stroke-linejoin",
          "aria-hidden",
        ].map((a) => svg.getAttribute(a)),
      ).toEqual([
        "0 0 18 18",
        "none",
        "currentColor",
        "1.45",
        "round",
        "round",
        "true",
      ]);
      expect([...svg.children].map((c) => c.tagName).join(" ")).toBe(
        SHAPES[name],
      );
    },
  );

  it("draws the print icon's dot and the table's frame where the set places them", async () => {
    const root = await render(
      <>
        <Icon name="print" />
        <Icon name="table" />
      </>,
    );
    const dot = root.querySelector("circle")!;
    expect(["cx", "cy", "r"].map((a) => dot.getAttribute(a))).toEqual([
      "13",
      "8",
      "0.5",
    ]);
    const frame = root.querySelector("rect")!;
    expect(
      ["x", "y", "width", "height", "rx"].map((a) => frame.getAttribute(a)),
    ).toEqual(["2", "3", "14", "12", "1"]);
  });
});
