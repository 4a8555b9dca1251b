import { afterEach, describe, expect, it, vi } from "vitest";
import { click, render, type Rendered } from "../../editor/fixtures/render";
import { StatusBar, type StatusBarProps } from "./StatusBar";

let rendered: Rendered | undefined;
afterEach(() => rendered?.unmount());

const base: StatusBarProps = {
  line: 1234,
  column: 5,
  characters: 12345,
  selectedCharacters: 0,
  words: 1001,
  zoom: 1250,
  encoding: "UTF-16 LE",
  lineEnding: "CRLF",
  resetZoom: () => {},
};

function texts(props: Partial<StatusBarProps>) {
  rendered?.unmount();
  rendered = render(<StatusBar {...base} {...props} />);
  return [...rendered.container.querySelectorAll("span, button")].map((element) =>
    [element.textContent, element.getAttribute("title")].filter((part) => part !== null).join(" | "),
  );
}

describe("StatusBar", () => {
  it("groups the document's numbers but not the zoom", () => {
    expect(texts({})).toEqual([
      "Ln 1,234, Col 5 | Logical line and column",
      "12,345 characters",
      "1,001 words",
      "1250% | Reset zoom (Ctrl+0)",
      "UTF-16 LE",
      "Windows (CRLF) | Windows line endings",
    ]);
  });

  it("shows the selected characters of all of them", () => {
    expect(texts({ selectedCharacters: 1500 })[1]).toBe("1,500 of 12,345 characters");
  });

  it.each([
    ["LF", "Unix (LF) | Unix line endings"],
    ["CR", "CR | Classic Mac line endings"],
  ])("names the line ending %s", (lineEnding, text) => {
    expect(texts({ lineEnding }).at(-1)).toBe(text);
  });

  it("resets the zoom from its button", () => {
    const resetZoom = vi.fn();
    rendered = render(<StatusBar {...base} resetZoom={resetZoom} />);
    click(rendered.container.querySelector('[title="Reset zoom (Ctrl+0)"]'));
    expect(resetZoom).toHaveBeenCalledOnce();
  });
});
