import { afterEach, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

const ids = (root: HTMLElement) =>
  [...root.querySelectorAll(":is(h1, h2, h3, h4, h5, h6)")].map((heading) => heading.id);

describe("heading ids", () => {
  it("come from the text, repeats numbered in order, nested headings and empty ones included", async () => {
    fixture = await openFixture("# Plan  Two\n\ntext\n\n## plan two\n\n> # Plan two\n\n- ### Other\n\n#\n");
    expect(ids(fixture.root)).toEqual(["plan-two", "plan-two-#2", "plan-two-#3", "other", ""]);
  });

  it("follow edits: a changed heading takes its new id and the repeats after it are renumbered", async () => {
    fixture = await openFixture("# A‸\n\n# A\n\npara\n\n# A\n");
    const { view } = fixture.session;
    view.dispatch(view.state.tr.insertText("b"));
    expect(ids(fixture.root)).toEqual(["ab", "a", "a-#2"]);
    // Typing elsewhere keeps them.
    view.dispatch(view.state.tr.insertText("x", view.state.doc.content.size - 1));
    expect(ids(fixture.root)).toEqual(["ab", "a", "ax"]);
    // Deleting the first heading's text leaves an empty heading without an id.
    view.dispatch(view.state.tr.delete(1, 3));
    expect(ids(fixture.root)).toEqual(["", "a", "ax"]);
    fixture.session.run("undo");
    expect(ids(fixture.root)).toEqual(["ab", "a", "ax"]);
  });

  it("stay on their headings while prose around them changes, and count a heading that arrives with a block", async () => {
    fixture = await openFixture("# A\n\npara‸\n\n# A\n");
    const { view } = fixture.session;
    view.dispatch(view.state.tr.insertText("graph"));
    view.dispatch(view.state.tr.delete(1, 2).insertText("x", 1));
    expect(ids(fixture.root)).toEqual(["x", "a"]);
    // A quote holding a heading, put in after the paragraph: the heading after it is now a repeat.
    const { schema } = view.state;
    const quote = schema.nodes["blockquote"]!.create(null, schema.nodes["heading"]!.create({ level: 2 }, schema.text("a")));
    view.dispatch(view.state.tr.insert(view.state.doc.child(0).nodeSize + view.state.doc.child(1).nodeSize, quote));
    expect(ids(fixture.root)).toEqual(["x", "a", "a-#2"]);
    expect(fixture.session.getMarkdown()).toBe("# x\n\nparagraph\n\n> ## a\n\n# A\n");
    // A repeat drawn again (a new level) keeps its number.
    let last = 0;
    view.state.doc.forEach((node, offset) => (last = node.type.name === "heading" ? offset : last));
    view.dispatch(view.state.tr.setNodeMarkup(last, undefined, { ...view.state.doc.nodeAt(last)!.attrs, level: 3 }));
    expect(ids(fixture.root)).toEqual(["x", "a", "a-#2"]);
    expect(fixture.root.querySelector("h3")?.id).toBe("a-#2");
  });
});
