import { describe, expect, it } from "vitest";
import { parseMarkdown } from "../fixtures/markdownFixture";
import { EditorState } from "@milkdown/kit/prose/state";
import { extractHeadings, keepHeadings } from "./extractHeadings";

async function headings(markdown: string) {
  return extractHeadings(await parseMarkdown(markdown));
}

describe("extractHeadings", () => {
  it.each<[string, string, [number, number][]]>([
    ["1, 3, 2, 3", "# a\n\n### b\n\n## c\n\n### d\n", [[1, 0], [3, 1], [2, 1], [3, 2]]],
    ["a later level 1 closes everything", "## a\n\n### b\n\n# c\n\n## d\n", [[2, 0], [3, 1], [1, 0], [2, 1]]],
    ["equal levels are siblings", "## a\n\n## b\n", [[2, 0], [2, 0]]],
  ])("levels %s get their depths", async (_name, markdown, expected) => {
    expect((await headings(markdown)).map((h) => [h.level, h.depth])).toEqual(expected);
  });

  it("lists headings inside quotes and lists, at their positions", async () => {
    const doc = await parseMarkdown("> # q\n\n* ## l\n\n###### t\n");
    const found = extractHeadings(doc);
    expect(found.map((h) => h.text)).toEqual(["q", "l", "t"]);
    for (const heading of found) {
      expect(doc.nodeAt(heading.position)?.type.name).toBe("heading");
    }
  });

  it("keeps the formatting of each run and trims the text; an empty heading is untitled", async () => {
    const [formatted, empty] = await headings("#  **Bold** and `code` ~~x~~ *i* \n\n##\n");
    expect(formatted?.text).toBe("Bold and code x i");
    expect(
      formatted?.runs.map((run) =>
        [run.text, run.bold && "b", run.italic && "i", run.strike && "s", run.code && "c"].filter(Boolean).join(":"),
      ),
    ).toEqual(["Bold:b", " and ", "code:c", " ", "x:s", " ", "i:i"]);
    expect([empty?.text, empty?.runs]).toEqual(["Untitled heading", []]);
  });

  it("keeps the entries of unchanged headings, and the whole list when none changed", async () => {
    const doc = await parseMarkdown("# a\n\ntext\n\n## b\n\n## c\n\ntail\n");
    const before = extractHeadings(doc);
    const tr = () => EditorState.create({ doc }).tr;
    const end = doc.content.size - 2;
    expect(keepHeadings(before, extractHeadings(tr().insertText("x", end).doc))).toBe(before);

    // Text typed above "b" moves it; "c" is renamed; "a" stays as it was.
    const c = before[2]!.position;
    const edited = tr().insertText("C", c + 1, c + 2).insertText("more ", before[0]!.position + 5).doc;
    const after = keepHeadings(before, extractHeadings(edited));
    expect(after.map((h) => h.text)).toEqual(["a", "b", "C"]);
    expect(after.map((h, i) => h === before[i])).toEqual([true, false, false]);
    expect(after[1]!.position).toBe(before[1]!.position + 5);
    // A heading removed: the list changes even though every kept entry is the same.
    expect(keepHeadings(before, before.slice(0, 2))).toEqual(before.slice(0, 2));
  });
});
