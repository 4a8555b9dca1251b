import { afterEach, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

const rows = (root: HTMLElement) =>
  [...root.querySelectorAll(".milkdown-table-block table.children > tbody > tr")].map((row) =>
    [...row.children].map((cell) => `${cell.tagName.toLowerCase()}:${cell.textContent}${(cell as HTMLElement).style.textAlign ? `@${(cell as HTMLElement).style.textAlign}` : ""}`),
  );

describe("table view", () => {
  it("draws the table's cells and nothing else, and follows the table commands", async () => {
    fixture = await openFixture("| a | b‸ |\n| --- | :-: |\n| c | d |\n");
    const block = fixture.root.querySelector(".milkdown-table-block")!;
    expect(rows(fixture.root)).toEqual([
      ["th:a@left", "th:b@center"],
      ["td:c@left", "td:d@center"],
    ]);
    // No handles, buttons or icons of the package's view.
    expect(block.querySelectorAll("button, svg, .handle").length).toBe(0);
    fixture.session.table("row");
    fixture.session.insertText("e");
    expect(rows(fixture.root)).toEqual([
      ["th:a@left", "th:b@center"],
      ["td:@left", "td:e@center"],
      ["td:c@left", "td:d@center"],
    ]);
    expect(fixture.session.getMarkdown()).toBe("| a |  b  |\n| - | :-: |\n|   |  e  |\n| c |  d  |\n");
  });
});
