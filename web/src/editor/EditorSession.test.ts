import { TextSelection } from "@milkdown/kit/prose/state";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  closeFixture,
  openFixture,
  type Fixture,
} from "./testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

describe("the normalised baseline", () => {
  it.each([
    ["other list markers", "- one\n- two\n"],
    ["ordered list with parentheses", "1) one\n2) two\n"],
    ["needless escapes", "x\\_y and 1\\. z\n"],
    ["extra blank lines", "# Title\n\n\n\npara\n\n\n"],
    ["setext heading and rule", "Title\n=====\n\n---\n"],
    ["trailing-space hard break", "a  \nb\n"],
    ["table without padding", "|a|b|\n|---|:-:|\n|1|2|\n"],
    ["code fence with tildes", "~~~js\nlet a;\n~~~\n"],
    ["CRLF-free text with a trailing code block", "text\n\n```\ncode\n```"],
    ["empty document", ""],
  ])("an opened file in %s is not modified", async (_name, markdown) => {
    fixture = await openFixture(markdown);
    expect(fixture.session.getMarkdown()).toBe(
      fixture.session.baselineMarkdown,
    );
  });

  it("a restored document whose text differs from its saved text stays modified", async () => {
    fixture = await openFixture("draft *changes*\n", "- saved\n");
    expect(fixture.session.baselineMarkdown).toBe("- saved\n");
    expect(fixture.session.getMarkdown()).toBe("draft *changes*\n");
  });

  it("typing and undoing returns to the baseline", async () => {
    // No selection marker: removing it would be an edit of the block.
    fixture = await openFixture("- item\n");
    const { session } = fixture;
    const { view } = session;
    const end = TextSelection.atEnd(view.state.doc.firstChild!);
    view.dispatch(view.state.tr.insertText("s", end.from + 1));
    expect(session.getMarkdown()).toBe("- items\n");
    expect(fixture.edits()).toBe(1);
    session.run("undo");
    expect(session.getMarkdown()).toBe(session.baselineMarkdown);
  });
});

describe("the debounced update", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("runs 160 ms after the last change, saying whether the document changed", async () => {
    // No selection markers: placing them would start the timers before they are faked.
    fixture = await openFixture("abc\n");
    vi.useFakeTimers();
    const { view } = fixture.session;
    view.dispatch(view.state.tr.insertText("x"));
    vi.advanceTimersByTime(100);
    view.dispatch(view.state.tr.insertText("y"));
    expect(fixture.edits()).toBe(2);
    vi.advanceTimersByTime(159);
    expect(fixture.settled).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(fixture.settled).toEqual([true]);
    view.dispatch(
      view.state.tr.setSelection(TextSelection.create(view.state.doc, 2)),
    );
    vi.advanceTimersByTime(160);
    expect(fixture.settled).toEqual([true, false]);
    expect(fixture.edits()).toBe(2);
  });

  it("runs at the latest 800 ms into a burst of typing", async () => {
    fixture = await openFixture("\n");
    vi.useFakeTimers();
    const { view } = fixture.session;
    for (let i = 0; i < 9; i++) {
      view.dispatch(view.state.tr.insertText("a"));
      vi.advanceTimersByTime(100);
    }
    expect(fixture.settled).toEqual([true]);
  });
});
