import { TextSelection } from "@milkdown/kit/prose/state";
import { afterEach, describe, expect, it } from "vitest";
import { goToLineValue } from "../lines/goToLine";
import { linesOf, selectionStatistics, textCounts } from "../lines/lineModel";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

function press(f: Fixture, init: KeyboardEventInit): boolean {
  const { view } = f.session;
  return (
    view.someProp("handleKeyDown", (handle) => handle(view, new KeyboardEvent("keydown", init))) ?? false
  );
}

// The package appends its paragraph with the first transaction, a click for instance.
async function open(markdown: string): Promise<Fixture> {
  const f = await openFixture(markdown);
  f.session.view.dispatch(f.session.view.state.tr);
  return f;
}

// The text of the line the selection's head is on, up to the head.
function beforeHead(f: Fixture): string {
  const { $head } = f.session.view.state.selection;
  return $head.parent.textBetween(0, $head.parentOffset, "", "\n").split("\n").at(-1) ?? "";
}

describe("the empty paragraph after a final non-text block", () => {
  it.each<[string, string, number, number, string]>([
    ["a list", "- a\n- bb\n", 2, 4, "bb"],
    ["a code block", "```\none\ntwo\n```\n", 2, 7, "two"],
    ["a table", "| h | i |\n| - | - |\n| c | d |\n", 4, 7, "d"],
    ["a quote", "> q\n", 1, 1, "q"],
  ])("after %s is no line, no character and not where Ctrl+End goes", async (_name, markdown, lines, characters, lastLine) => {
    fixture = await open(markdown);
    const { state } = fixture.session.view;
    expect(state.doc.lastChild?.type.name).toBe("paragraph");
    expect(linesOf(state.doc).lineCount).toBe(lines);
    expect(goToLineValue(state).maximum).toBe(lines);
    expect(textCounts(state.doc).characters).toBe(characters);

    expect(press(fixture, { key: "End", ctrlKey: true })).toBe(true);
    expect(beforeHead(fixture)).toBe(lastLine);
    expect(selectionStatistics(fixture.session.view.state).line).toBe(lines);
  });

  it("making a list of a paragraph keeps its count", async () => {
    fixture = await openFixture("ab‸\n");
    fixture.session.run("list");
    const { doc } = fixture.session.view.state;
    expect([doc.childCount, linesOf(doc).lineCount, textCounts(doc).characters]).toEqual([2, 1, 2]);
  });

  it("is a line below the last once the caret is in it, and counts once typed into", async () => {
    fixture = await open("- a\n");
    const { view } = fixture.session;
    const end = view.state.doc.content.size - 1;
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, end)));
    expect(selectionStatistics(view.state)).toMatchObject({ line: 2, column: 1 });
    view.dispatch(view.state.tr.insertText("x"));
    const { doc } = view.state;
    expect([linesOf(doc).lineCount, textCounts(doc).characters]).toEqual([2, 3]);
    expect(fixture.session.getMarkdown()).toBe("- a\n\nx\n");
    expect(press(fixture, { key: "End", ctrlKey: true, shiftKey: true })).toBe(true);
    expect(beforeHead(fixture)).toBe("x");
  });
});
