import { afterEach, describe, expect, it } from "vitest";
import {
  closeFixture,
  openFixture,
  type Fixture,
} from "../testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

describe("the link dialog's target and applying it", () => {
  it("edits the link under the cursor with its text and address", async () => {
    fixture = await openFixture("see [the do‸cs](https://a.io) now\n");
    const { session } = fixture;
    const target = session.linkTarget();
    expect(target).toMatchObject({
      label: "the docs",
      href: "https://a.io",
      existing: true,
    });
    session.applyLink("manual", "https://b.io");
    expect(session.getMarkdown()).toBe("see [manual](https://b.io) now\n");
  });

  it("takes only the part of a mixed link under the cursor", async () => {
    fixture = await openFixture("[plain **bo‸ld**](https://a.io)\n");
    expect(fixture.session.linkTarget().label).toBe("bold");
  });

  it("inserts the address itself for an empty text on an empty selection", async () => {
    fixture = await openFixture("go ‸\n");
    const { session } = fixture;
    const target = session.linkTarget();
    expect(target).toMatchObject({ label: "", href: "", existing: false });
    session.applyLink("", "https://example.com");
    expect(session.getMarkdown()).toBe("go <https://example.com>\n");
  });

  it("links the selected text and leaves text typed next unlinked", async () => {
    fixture = await openFixture("a ⟦word⟧ b\n");
    const { session } = fixture;
    session.linkTarget();
    session.applyLink("word", "#intro");
    session.insertText("!");
    expect(session.getMarkdown()).toBe("a [word](#intro)! b\n");
  });

  it("removes only the link and keeps its text", async () => {
    fixture = await openFixture("x [**t‸ext**](https://a.io) y\n");
    const { session } = fixture;
    const target = session.linkTarget();
    session.applyLink(target.label, null);
    expect(session.getMarkdown()).toBe("x **text** y\n");
  });

  it("applies to the remembered range after edits before it", async () => {
    fixture = await openFixture("start ⟦word⟧\n");
    const { session } = fixture;
    const target = session.linkTarget();
    session.view.dispatch(session.view.state.tr.insertText("new ", 1));
    session.applyLink("word", "https://a.io");
    expect(session.getMarkdown()).toBe("new start [word](https://a.io)\n");
  });
});
