import { afterEach, describe, expect, it } from "vitest";
import { CODE_BLOCK_IN_CELLS_MESSAGE } from "./commands/codeBlockToggle";
import type { TableCommand } from "./commands/tableCommands";
import type { FormatAction } from "./EditorSession";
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

async function after(
  markdown: string,
  act: (f: Fixture) => unknown,
): Promise<string> {
  fixture = await openFixture(markdown);
  act(fixture);
  return fixture.session.getMarkdown();
}

describe("block commands", () => {
  it.each<[string, string, (f: Fixture) => unknown, string]>([
    [
      "Body on a code block keeps its line feed",
      "```\none‸\ntwo\n```\n",
      (f) => f.session.setLevel(0),
      "one\ntwo\n",
    ],
    [
      "Body lifts out of a quote",
      "> q‸uote\n",
      (f) => f.session.setLevel(0),
      "quote\n",
    ],
    [
      "Heading 2 on two paragraphs",
      "⟦a\n\nb⟧\n",
      (f) => f.session.setLevel(2),
      "## a\n\n## b\n",
    ],
    [
      "code block from two paragraphs",
      "⟦one\n\ntwo⟧\n",
      (f) => f.session.run("codeBlock"),
      "```\none\ntwo\n```\n",
    ],
    [
      "code block toggled back is one paragraph",
      "```\none\ntw‸o\n```\n",
      (f) => f.session.run("codeBlock"),
      "one\ntwo\n",
    ],
    [
      "code block keeps the language it leaves",
      "```js\nx‸\n```\n\nafter\n",
      (f) => f.session.run("codeBlock"),
      "x\n\nafter\n",
    ],
    [
      "a selection ending at a block start leaves that block out",
      "⟦one\n\n⟧two\n",
      (f) => f.session.run("codeBlock"),
      "```\none\n```\n\ntwo\n",
    ],
    [
      "code block from a hard-broken paragraph",
      "a‸\\\nb\n",
      (f) => f.session.run("codeBlock"),
      "```\na\nb\n```\n",
    ],
    [
      "code block from a list item",
      "* it‸em\n",
      (f) => f.session.run("codeBlock"),
      "```\nitem\n```\n",
    ],
    [
      "bullet button in a bullet list removes it",
      "* a‸\n* b\n",
      (f) => f.session.run("list"),
      "a\n\n* b\n",
    ],
    [
      "numbered list in a bullet list switches it",
      "* a‸\n* b\n",
      (f) => f.session.run("ordered"),
      "1. a\n2. b\n",
    ],
    [
      "bullet list in a numbered list switches it",
      "3. a‸\n4. b\n",
      (f) => f.session.run("list"),
      "- a\n- b\n",
    ],
    [
      "numbered list in a numbered list removes it",
      "1. a\n2. b‸\n",
      (f) => f.session.run("ordered"),
      "1. a\n\nb\n",
    ],
    [
      "bullet list wraps a paragraph",
      "pa‸ra\n",
      (f) => f.session.run("list"),
      "- para\n",
    ],
    [
      "bullet list on three paragraphs makes three items",
      "⟦a\n\nb\n\nc⟧\n",
      (f) => f.session.run("list"),
      "- a\n- b\n- c\n",
    ],
    [
      "numbered list on three paragraphs makes three items",
      "x\n\n⟦a\n\nb\n\nc⟧\n",
      (f) => f.session.run("ordered"),
      "x\n\n1. a\n2. b\n3. c\n",
    ],
    [
      "bullet list on a paragraph and a code block keeps the block in the item",
      "⟦a\n\n```\nco⟧de\n```\n",
      (f) => f.session.run("list"),
      "- a\n\n  ```\n  code\n  ```\n",
    ],
    [
      "clear formatting removes marks and links",
      "⟦**b** *i* ~~s~~ `c` [l](https://x.io)⟧\n",
      (f) => f.session.run("clear"),
      "b i s c l\n",
    ],
    [
      "clear formatting turns headings into paragraphs",
      "## ⟦**x**⟧\n",
      (f) => f.session.run("clear"),
      "x\n",
    ],
    [
      "clear formatting with no selection keeps the text",
      "**bo‸ld**\n",
      (f) => f.session.run("clear"),
      "**bold**\n",
    ],
  ])("%s", async (_name, before, act, expected) => {
    expect(await after(before, act)).toBe(expected);
  });

  it("Body takes a heading out of its list item; a cell's paragraph stays", async () => {
    fixture = await openFixture("* a\n* # He‸ad\n");
    fixture.session.setLevel(0);
    // The library's list items open with a paragraph, so the item held an empty one.
    expect(fixture.session.view.state.doc.toString()).toMatch(
      /^doc\(bullet_list\(list_item\(paragraph\("a"\)\)\), paragraph, paragraph\("Head"\)/,
    );
    await closeFixture(fixture);
    fixture = await openFixture("| h |\n| - |\n| ⟦a⟧ |\n");
    fixture.session.setLevel(2);
    fixture.session.setLevel(0);
    expect(fixture.session.getMarkdown()).toBe("| h |\n| - |\n| a |\n");
  });

  it("selects the code block's text and undoes the toggle in one step", async () => {
    fixture = await openFixture("⟦one\n\ntwo⟧\n");
    const { session } = fixture;
    session.run("codeBlock");
    const { selection, doc } = session.view.state;
    expect(doc.textBetween(selection.from, selection.to)).toBe("one\ntwo");
    session.run("undo");
    expect(session.getMarkdown()).toBe("one\n\ntwo\n");
  });

  it("refuses a code block across table cells with the message", async () => {
    const markdown = "| a | b |\n| - | - |\n| ⟦c | d⟧ |\n";
    fixture = await openFixture(markdown);
    expect(fixture.session.can("codeBlock")).toBe(false);
    expect(fixture.alerts).toEqual([]);
    expect(fixture.session.run("codeBlock")).toBe(false);
    expect(fixture.alerts).toEqual([CODE_BLOCK_IN_CELLS_MESSAGE]);
    expect(fixture.session.getMarkdown()).toBe(
      "| a | b |\n| - | - |\n| c | d |\n",
    );
  });

  it("changes nothing when the code block cannot sit in its table cell", async () => {
    fixture = await openFixture("| a | b |\n| - | - |\n| ⟦keep⟧ | d |\n");
    expect(fixture.session.run("codeBlock")).toBe(false);
    expect(fixture.session.getMarkdown()).toBe(
      "| a    | b |\n| ---- | - |\n| keep | d |\n",
    );
    expect(fixture.alerts).toEqual([]);
  });

  it("clear formatting with no selection makes typing go on unformatted", async () => {
    fixture = await openFixture("**bo‸ld**\n");
    const { view } = fixture.session;
    fixture.session.run("clear");
    view.dispatch(view.state.tr.insertText("X"));
    expect(fixture.session.getMarkdown()).toBe("**bo**X**ld**\n");
  });
});

describe("inline and list actions from the library", () => {
  it.each<[FormatAction, string, string]>([
    ["bold", "⟦word⟧\n", "**word**\n"],
    ["italic", "⟦word⟧\n", "*word*\n"],
    ["strike", "⟦word⟧\n", "~~word~~\n"],
    ["indent", "* a\n* b‸\n", "* a\n  * b\n"],
    ["outdent", "* a\n  * b‸\n", "* a\n* b\n"],
  ])("%s", async (action, before, expected) => {
    expect(await after(before, (f) => f.session.run(action))).toBe(expected);
  });
});

const TABLE = "| h1 | h2 |\n| :- | -: |\n| a | b |\n";

describe("table commands", () => {
  const aligned = "| h1 | h2 |\n| :- | -: |\n";
  it.each<[TableCommand, string, string]>([
    ["row", `${aligned}| a‸ | b |\n`, `${aligned}| a  |  b |\n|    |    |\n`],
    [
      "rowBefore",
      `${aligned}| a‸ | b |\n`,
      `${aligned}|    |    |\n| a  |  b |\n`,
    ],
    [
      "rowBefore",
      "| h1‸ | h2 |\n| :- | -: |\n| a | b |\n",
      "|    |    |\n| :- | -: |\n| h1 | h2 |\n| a  |  b |\n",
    ],
    ["removeRow", `${aligned}| a‸ | b |\n`, `${aligned}|    |    |\n`],
    [
      "removeRow",
      "| h1‸ | h2 |\n| :- | -: |\n| a | b |\n",
      "| a  |  b |\n| :- | -: |\n|    |    |\n",
    ],
    [
      "column",
      "| h1‸ | h2 |\n| :- | -: |\n| a | b |\n",
      "| h1 |    | h2 |\n| :- | :- | -: |\n| a  |    |  b |\n",
    ],
    [
      "columnBefore",
      `${aligned}| a | b‸ |\n`,
      "| h1 |    | h2 |\n| :- | -: | -: |\n| a  |    |  b |\n",
    ],
    [
      "removeColumn",
      "| h1 | h2‸ |\n| :- | -: |\n| a | b |\n",
      "| h1 |\n| :- |\n| a  |\n",
    ],
    ["removeColumn", "| o‸nly |\n| - |\n| x |\n\nafter\n", "<br />\n\nafter\n"],
    [
      "removeTable",
      "before\n\n| h1 | h2 |\n| - | - |\n| a‸ | b |\n",
      "before\n\n<br />\n",
    ],
  ])("%s", async (command, before, expected) => {
    expect(await after(before, (f) => f.session.table(command))).toBe(expected);
  });

  it("puts the cursor into the new row and column", async () => {
    fixture = await openFixture("| h1 | h2 |\n| - | - |\n| a‸ | b |\n");
    const { session } = fixture;
    session.table("row");
    session.insertText("R");
    session.table("column");
    session.insertText("C");
    expect(session.getMarkdown()).toBe(
      "| h1 |   | h2 |\n| -- | - | -- |\n| a  |   | b  |\n| R  | C |    |\n",
    );
  });

  it("selects a row, a column and the whole table", async () => {
    fixture = await openFixture("| h1 | h2 |\n| - | - |\n| a | b‸ |\n");
    const { session } = fixture;
    const selected = () => {
      const { content } = session.view.state.selection.content();
      return content.textBetween(0, content.size, "|");
    };
    expect(session.inTable()).toBe(true);
    session.table("selectColumn");
    expect(selected()).toBe("h2|b");
    session.table("selectRow");
    expect(selected()).toBe("a|b");
    session.table("selectTable");
    expect(session.view.state.selection.toJSON()).toMatchObject({
      type: "node",
    });
  });

  it("does not apply outside a table", async () => {
    fixture = await openFixture("ou‸tside\n");
    expect(fixture.session.inTable()).toBe(false);
    expect(fixture.session.table("row")).toBe(false);
    expect(fixture.session.getMarkdown()).toBe("outside\n");
  });
});

describe("inserting a table", () => {
  it.each([
    [1, 1, "|    |\n| :- |\n|    |\n"],
    [2, 1, "|    |\n| :- |\n|    |\n"],
    [3, 2, "|    |    |\n| :- | :- |\n|    |    |\n|    |    |\n"],
  ])("%i rows and %i columns", async (rows, columns, expected) => {
    fixture = await openFixture("‸\n");
    fixture.session.insertTable(rows, columns);
    expect(fixture.session.getMarkdown()).toBe(expected);
  });

  it("puts the cursor in the first header cell", async () => {
    fixture = await openFixture("before‸\n");
    fixture.session.insertTable(3, 3);
    fixture.session.insertText("H");
    expect(fixture.session.inTable()).toBe(true);
    expect(fixture.session.getMarkdown()).toMatch(
      /^before\n\n\| H +\| +\| +\|\n/,
    );
  });
});
