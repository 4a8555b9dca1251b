import "../../editor/testing/domShims";
import { EditorView } from "@milkdown/kit/prose/view";
import { act, useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { SearchPanel } from "./SearchPanel";
import { stateFor } from "../../editor/fixtures/markdownFixture";
import { byName, click, press, render, typeInto, type Rendered } from "../../editor/fixtures/render";
import { DEFAULT_SEARCH_OPTIONS } from "../../editor/search/searchOptions";
import { useSearchPane, type SearchPane } from "./useSearchPane";

let rendered: Rendered | undefined;
let view: EditorView | null = null;
afterEach(() => {
  rendered?.unmount();
  view?.destroy();
  view = null;
});

function Harness({ expose }: { expose: (pane: SearchPane) => void }) {
  const [search, setSearch] = useState(DEFAULT_SEARCH_OPTIONS);
  const pane = useSearchPane({
    view: () => view,
    search,
    onSearchChange: setSearch,
    focusEditor: () => {},
  });
  expose(pane);
  return pane.open ? <SearchPanel {...pane.panel} /> : null;
}

async function open(markdown: string) {
  let pane: SearchPane | undefined;
  rendered = render(<Harness expose={(current) => (pane = current)} />);
  const state = await stateFor(markdown, [pane!.plugin()]);
  view = new EditorView(document.createElement("div"), { state });
  const status = () => rendered!.container.querySelector('[role="status"]')?.textContent;
  const highlighted = () => [...view!.dom.querySelectorAll(".search-match")].map((e) => e.textContent);
  return { pane: () => pane!, status, highlighted, container: rendered.container };
}

describe("the search pane on an editor", () => {
  it("takes a two-paragraph selection as a query that finds nothing, then highlights and steps", async () => {
    const { pane, status, highlighted, container } = await open("⟦ab\n\ncd⟧ cat\n\nCat\n");
    act(() => pane().openPane(false));
    const find = byName<HTMLInputElement>(container, "Find text");
    // The field cannot show a line feed, but the query holds it.
    expect([pane().panel.options.query, status()]).toEqual(["ab\ncd", "No results"]);
    expect(container.querySelector('[aria-label="Replace with"]')).toBeNull();

    typeInto(find, "cat");
    expect([status(), highlighted()]).toEqual(["2 matches", ["cat", "Cat"]]);
    expect(press(find, "Enter")).toBe(false);
    expect(status()).toBe("Match 1 of 2");
    expect(press(find, "Enter", { shiftKey: true })).toBe(false);
    expect(status()).toBe("Wrapped · Match 2 of 2");
    const { from, to } = view!.state.selection;
    expect(view!.state.doc.textBetween(from, to)).toBe("Cat");

    click(byName(container, "Match case"));
    expect([status(), highlighted()]).toEqual(["1 match", ["cat"]]);
  });

  it("replaces all, after which nothing is highlighted and the replace buttons are off", async () => {
    const { pane, status, highlighted, container } = await open("cat cat\n");
    act(() => pane().openPane(true));
    typeInto(byName(container, "Find text"), "cat");
    typeInto(byName(container, "Replace with"), "dog");
    click(byName(container, "Replace All"));
    expect(view!.state.doc.textContent).toBe("dog dog");
    expect([status(), highlighted()]).toEqual(["Replaced 2 matches", []]);
    expect(byName<HTMLButtonElement>(container, "Replace").disabled).toBe(true);
    expect(byName<HTMLButtonElement>(container, "Replace All").disabled).toBe(true);

    press(byName(container, "Find text"), "Escape");
    expect(pane().open).toBe(false);
    expect(highlighted()).toEqual([]);
  });

  it("with an empty query asks for text; F3 opens the pane and says No results", async () => {
    const { pane, status, container } = await open("cat\n");
    act(() => pane().findNext(true));
    expect(status()).toBe("No results");
    // A change since the feedback was given clears it.
    act(() => pane().clearFeedback(view!.state.doc));
    expect(status()).toBe("No results");
    act(() => view!.dispatch(view!.state.tr.insertText("s", 1)));
    act(() => pane().clearFeedback(view!.state.doc));
    expect(status()).toBe("Enter text to find");
    expect(container.querySelector('[aria-label="Replace with"]')).toBeNull();
  });
});
