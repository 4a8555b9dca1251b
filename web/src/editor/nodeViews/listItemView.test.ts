import { afterEach, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

const labels = (root: HTMLElement) =>
  [...root.querySelectorAll(".milkdown-list-item-block > li > .label-wrapper > .label")].map(
    (label) => [label.className.replace("milkdown-icon label ", ""), label.querySelector("svg") !== null || label.textContent],
  );

describe("list items", () => {
  it("draw the package's labels: bullet and checkbox icons, ordered numbers", async () => {
    fixture = await openFixture("- a\n- b\n\n3. c\n4. d\n\n- [x] e\n- [ ] f\n");
    expect(labels(fixture.root)).toEqual([
      ["bullet", true],
      ["bullet", true],
      ["ordered", "3."],
      ["ordered", "4."],
      ["checked", true],
      ["unchecked", true],
    ]);
  });

  it("toggle a task with a press on its box, and follow the document's changes", async () => {
    fixture = await openFixture("- [ ] task\n- plain\n");
    const boxes = fixture.root.querySelectorAll<HTMLElement>(".label-wrapper");
    boxes[0]!.dispatchEvent(new Event("pointerdown", { bubbles: true, cancelable: true }));
    expect(fixture.session.getMarkdown()).toBe("- [x] task\n- plain\n");
    // A press on a plain bullet changes nothing.
    boxes[1]!.dispatchEvent(new Event("pointerdown", { bubbles: true, cancelable: true }));
    expect(fixture.session.getMarkdown()).toBe("- [x] task\n- plain\n");
    expect(labels(fixture.root)[0]).toEqual(["checked", true]);
    fixture.session.run("undo");
    expect(labels(fixture.root)[0]).toEqual(["unchecked", true]);
  });
});
