import { afterEach, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

const labels = (root: HTMLElement) =>
  [...root.querySelectorAll(".milkdown-list-item-block > li > .label-wrapper")].map((wrapper) => {
    const label = wrapper.querySelector(".label")!;
    return [
      (wrapper as HTMLElement).dataset.label,
      label.className.replace("milkdown-icon label ", ""),
      label.querySelector("svg") !== null || label.textContent,
    ];
  });

describe("list items", () => {
  it("name their kind; task boxes keep the package's icons, numbers their text, bullets are left to the stylesheet", async () => {
    fixture = await openFixture("- a\n- b\n\n3. c\n4. d\n\n- [x] e\n- [ ] f\n");
    expect(labels(fixture.root)).toEqual([
      ["bullet", "bullet", ""],
      ["bullet", "bullet", ""],
      ["ordered", "ordered", "3."],
      ["ordered", "ordered", "4."],
      ["checked", "checked", true],
      ["unchecked", "unchecked", true],
    ]);
    // The item's content is the children element itself.
    const item = fixture.root.querySelector(".milkdown-list-item-block > li")!;
    expect([...item.children].map((child) => child.className)).toEqual(["label-wrapper", "children content-dom"]);
    expect(item.querySelector(".children > p")?.textContent).toBe("a");
  });

  it("toggle a task with a press on its box, and follow the document's changes", async () => {
    fixture = await openFixture("- [ ] task\n- plain\n");
    const boxes = fixture.root.querySelectorAll<HTMLElement>(".label-wrapper");
    boxes[0]!.dispatchEvent(new Event("pointerdown", { bubbles: true, cancelable: true }));
    expect(fixture.session.getMarkdown()).toBe("- [x] task\n- plain\n");
    // A press on a plain bullet changes nothing.
    boxes[1]!.dispatchEvent(new Event("pointerdown", { bubbles: true, cancelable: true }));
    expect(fixture.session.getMarkdown()).toBe("- [x] task\n- plain\n");
    expect(labels(fixture.root)[0]).toEqual(["checked", "checked", true]);
    fixture.session.run("undo");
    expect(labels(fixture.root)[0]).toEqual(["unchecked", "unchecked", true]);
  });
});
