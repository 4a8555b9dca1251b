import { describe, expect, it } from "vitest";
import { normalizeAppearance } from "../../appearance/normalizeAppearance";
import { canvasClass, canvasStyle } from "./canvasStyle";

describe("canvasStyle", () => {
  it("sets the editor variables from the appearance", () => {
    expect(
      canvasStyle(
        normalizeAppearance({
          fontFamily: "Cascadia Code",
          fontSize: 13.5,
          fontStyle: "boldItalic",
          zoom: 125,
        }),
      ),
    ).toEqual({
      "--editor-font": '"Cascadia Code", sans-serif',
      "--editor-size": "13.5px",
      "--editor-scale": "1.25",
      "--editor-weight": "700",
      "--editor-leading": "1.25",
      "--editor-style": "italic",
    });
    expect(
      canvasStyle(normalizeAppearance({ fontStyle: "italic" })),
    ).toMatchObject({
      "--editor-font": '"Segoe UI", sans-serif',
      "--editor-weight": "400",
      "--editor-leading": "1.5",
      "--editor-style": "italic",
    });
  });

  it("adds no-wrap while word wrap is off", () => {
    expect(canvasClass(normalizeAppearance({ wordWrap: false }))).toBe(
      "quorvane-canvas no-wrap",
    );
    expect(canvasClass(normalizeAppearance({}))).toBe("quorvane-canvas");
  });
});
