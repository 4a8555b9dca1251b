import type { Node } from "@milkdown/kit/prose/model";
import { TextSelection, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { afterEach, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

/** Each list's kind and its items' labels, outer lists first, in document order. */
function lists(doc: Node): string[] {
  const found: string[] = [];
  doc.descendants((node) => {
    if (node.type.name !== "ordered_list" && node.type.name !== "bullet_list") return true;
    const labels: string[] = [];
    node.forEach((item) => labels.push(`${item.attrs["label"]}${item.attrs["listType"] === "ordered" ? "" : "(b)"}`));
    found.push(`${node.type.name === "ordered_list" ? "ol" : "ul"} ${labels.join(" ")}`);
    return true;
  });
  return found;
}

/** Start of the text block whose text is `text`. */
function textStart(doc: Node, text: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found < 0 && node.isTextblock && node.textContent === text) found = pos + 1;
    return found < 0;
  });
  if (found < 0) throw new Error(`no block "${text}"`);
  return found;
}

/** A copy of the list item holding `text`, inserted before it. */
function duplicateItem(view: EditorView, text: string): Transaction {
  const $pos = view.state.doc.resolve(textStart(view.state.doc, text));
  const depth = [...Array($pos.depth + 1).keys()].reverse().find((d) => $pos.node(d).type.name === "list_item")!;
  return view.state.tr.insert($pos.before(depth), $pos.node(depth).copy($pos.node(depth).content));
}

function removeItem(view: EditorView, text: string): Transaction {
  const $pos = view.state.doc.resolve(textStart(view.state.doc, text));
  const depth = [...Array($pos.depth + 1).keys()].reverse().find((d) => $pos.node(d).type.name === "list_item")!;
  return view.state.tr.delete($pos.before(depth), $pos.after(depth));
}

const ORDERED = "1. a\n2. b\n3. c\n4. d\n";

describe("list order", () => {
  it.each([
    ["an item inserted", ORDERED, (v: EditorView) => duplicateItem(v, "b"), ["ol 1. 2. 3. 4. 5."]],
    ["an item removed", ORDERED, (v: EditorView) => removeItem(v, "a"), ["ol 1. 2. 3."]],
    ["from the list's start number", "7. a\n8. b\n9. c\n", (v: EditorView) => duplicateItem(v, "a"), ["ol 7. 8. 9. 10."]],
    [
      "a nested list: only its own numbers change",
      "1. a\n2. b\n   1. x\n   2. y\n3. c\n",
      (v: EditorView) => duplicateItem(v, "x"),
      ["ol 1. 2. 3.", "ol 1. 2. 3."],
    ],
    [
      "a bullet list whose first item became ordered turns ordered",
      "- a\n- b\n- c\n",
      (v: EditorView) => {
        const pos = textStart(v.state.doc, "a") - 2;
        return v.state.tr.setNodeMarkup(pos, undefined, { ...v.state.doc.nodeAt(pos)!.attrs, listType: "ordered" });
      },
      ["ol 1. 2. 3."],
    ],
  ])("renumbers the touched list: %s", async (_name, markdown, change, expected) => {
    fixture = await openFixture(markdown);
    const { view } = fixture.session;
    view.dispatch(change(view));
    expect(lists(view.state.doc)).toEqual(expected);
  });

  it("keeps the numbering out of the undo history", async () => {
    fixture = await openFixture(ORDERED);
    const { view } = fixture.session;
    view.dispatch(removeItem(view, "a"));
    fixture.session.run("undo");
    expect(view.state.doc.textContent).toBe("abcd");
    // The undo carries metadata, so the labels follow at the next plain transaction.
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 3)));
    expect(lists(view.state.doc)).toEqual(["ol 1. 2. 3. 4."]);
  });

  it("numbers what a transaction with metadata changed at the next plain one, wherever that is", async () => {
    fixture = await openFixture(`${ORDERED}\ntext\n`);
    const { view } = fixture.session;
    view.dispatch(duplicateItem(view, "a").setMeta("paste", true));
    expect(lists(view.state.doc)).toEqual(["ol 1. 1. 2. 3. 4."]);
    view.dispatch(view.state.tr.insertText("!", textStart(view.state.doc, "text") + 4));
    expect(lists(view.state.doc)).toEqual(["ol 1. 2. 3. 4. 5."]);
    // Once numbered, a later change elsewhere finds nothing to do.
    const before = view.state.doc;
    view.dispatch(view.state.tr.insertText("?", textStart(view.state.doc, "text!")));
    expect(lists(view.state.doc)).toEqual(lists(before));
  });

  it("numbers a list typed with the input rule", async () => {
    fixture = await openFixture("‸\n");
    const { view } = fixture.session;
    for (const ch of "3. one") {
      const typed = () => view.state.tr.insertText(ch);
      const { from, to } = view.state.selection;
      if (!view.someProp("handleTextInput", (f) => f(view, from, to, ch, typed))) view.dispatch(typed());
    }
    expect(lists(view.state.doc)).toEqual(["ol 3."]);
    expect(fixture.session.getMarkdown()).toBe("3. one\n");
  });
});
