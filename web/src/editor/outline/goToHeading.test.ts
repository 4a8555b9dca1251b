import "../testing/domShims";
import { EditorView } from "@milkdown/kit/prose/view";
import { afterEach, expect, it, vi } from "vitest";
import { stateFor } from "../fixtures/markdownFixture";
import { extractHeadings } from "./extractHeadings";
import { goToHeading } from "./goToHeading";

let view: EditorView | undefined;
afterEach(() => view?.destroy());

it("puts the cursor at the start of the heading's text and scrolls the heading to the top", async () => {
  const state = await stateFor("in‸tro\n\n> ## **Deep** heading\n");
  view = new EditorView(document.createElement("div"), { state });
  const scrolled = vi.spyOn(Element.prototype, "scrollIntoView");
  const [heading] = extractHeadings(view.state.doc);
  goToHeading(view, heading!.position);
  const { from, empty } = view.state.selection;
  expect([empty, view.state.doc.textBetween(from, from + 4)]).toEqual([true, "Deep"]);
  expect(scrolled.mock.contexts[0]).toBe(view.nodeDOM(heading!.position));
  expect(scrolled.mock.calls[0]).toEqual([{ block: "start", behavior: "smooth" }]);
});
