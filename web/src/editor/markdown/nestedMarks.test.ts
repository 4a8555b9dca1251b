import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Node } from "@milkdown/kit/prose/model";
import type { FormatAction } from "../EditorSession";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { markdownTools, type MarkdownTools } from "../testing/markdownTools";

let fixture: Fixture | undefined;
let tools: MarkdownTools;
let toolFixture: Fixture;
beforeAll(async () => {
  toolFixture = await openFixture("");
  tools = markdownTools(toolFixture.session);
}, 30_000);
afterAll(() => closeFixture(toolFixture));
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

const shape = (doc: Node) =>
  JSON.stringify(doc.toJSON(), (key, value: unknown) => (key === "marker" ? undefined : value));

describe("emphasis inside emphasis", () => {
  it("is held as two marks, each removed or kept with its own text", () => {
    const [outer, inner] = tools.parse("*(*foo*)*\n").child(0).child(1).marks;
    expect([outer?.attrs, inner?.attrs]).toEqual([
      { marker: "*", depth: 0 },
      { marker: "*", depth: 1 },
    ]);
  });

  // Formatting and typing inside nested emphasis, then the block written again.
  it.each<[string, string, FormatAction | string, string]>([
    ["italic off inside nested italic", "*(*f⟦o⟧o*)*\n", "italic", "*(_f_*&#x6F;*_o_)*"],
    ["italic off over all of it", "⟦*(*foo*)*⟧\n", "italic", "(foo)"],
    ["italic off inside italic", "*ab⟦c⟧de*\n", "italic", "*ab*c*de*"],
    ["italic on inside bold", "**a ⟦b⟧ c**\n", "italic", "**a *b* c**"],
    ["bold off over strong in strong", "⟦**foo **bar** baz**⟧\n", "bold", "foo bar baz"],
    ["typing inside nested italic", "*(*fo‸o*)*\n", "X", "*(*foXo*)*"],
    ["typing at the end of nested strong", "****foo****‸\n", "!", "**__foo!__**"],
  ])("%s", async (_name, markdown, action, written) => {
    fixture = await openFixture(markdown);
    const { session } = fixture;
    if (action === "italic" || action === "bold") expect(session.run(action)).toBe(true);
    else session.view.dispatch(session.view.state.tr.insertText(action));
    const text = session.getMarkdown();
    expect(text).toBe(`${written}\n`);
    // Read back, the same marks on the same text; the delimiters may differ.
    expect(shape(markdownTools(session).parse(text))).toBe(shape(session.view.state.doc));
  });
});
