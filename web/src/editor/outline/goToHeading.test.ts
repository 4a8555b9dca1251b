import "../testing/domShims";
import { EditorView } from "@milkdown/kit/prose/view";
import { afterEach, expect, it } from "vitest";
import { stateFor } from "../fixtures/markdownFixture";
import { extractHeadings } from "./extractHeadings";
import { goToHeading } from "./goToHeading";

let view: EditorView | undefined;
afterEach(() => view?.destroy());

it("puts the cursor at the start of the heading's text, the editor focused", async () => {
  const state = await stateFor("in‸tro\n\n> ## **Deep** heading\n");
  view = new EditorView(document.body.appendChild(document.createElement("div")), { state });
  const [heading] = extractHeadings(view.state.doc);
  goToHeading(view, heading!.position);
  const { from, empty } = view.state.selection;
  expect([empty, view.state.doc.textBetween(from, from + 4)]).toEqual([true, "Deep"]);
  expect(view.hasFocus()).toBe(true);
});
