import { AllSelection, TextSelection } from "@milkdown/kit/prose/state";
import { afterEach, describe, expect, it, vi } from "vitest";
import { extractHeadings } from "../outline/extractHeadings";
import { goToHeading } from "../outline/goToHeading";
import { findStep } from "../search/searchCommands";
import { DEFAULT_SEARCH_OPTIONS } from "../search/searchOptions";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { liveBlocksKey } from "./liveBlocks";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
  vi.restoreAllMocks();
});

// More text than the first screens drawn in full, then blocks of every kind.
const FILLER = Array.from(
  { length: 250 },
  (_, i) => `Filler paragraph ${i} with *some* words to make it long enough to count.`,
).join("\n\n");
const FAR = [
  "## Far heading",
  "A far paragraph with **bold** text and a needle.",
  "```js\nconst far = 1;\n```",
  "| a | b |\n| - | - |\n| cell | other |",
  "- first item\n- second item",
  "> quoted line",
  "The last paragraph.",
].join("\n\n");
const DOCUMENT = `${FILLER}\n\n${FAR}\n`;

const open = () => openFixture(DOCUMENT, DOCUMENT, { liveBlocksFrom: 0 });

function blocks(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(".ProseMirror > *")];
}
const placeholders = (root: HTMLElement) =>
  blocks(root).filter((block) => block.classList.contains("block-placeholder"));
const byText = (root: HTMLElement, text: string) =>
  blocks(root).find((block) => block.textContent?.includes(text));

function select(f: Fixture, text: string, length = 0): void {
  const { view } = f.session;
  let at = -1;
  view.state.doc.descendants((node, position) => {
    if (at < 0 && node.isText && node.text?.includes(text))
      at = position + (node.text?.indexOf(text) ?? 0);
    return at < 0;
  });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at, at + length)));
}

describe("a large document", () => {
  it("draws far blocks as their plain text and near ones in full, and saves the same", async () => {
    fixture = await open();
    const { root } = fixture;
    expect(byText(root, "Filler paragraph 0")?.querySelector("em")?.textContent).toBe("some");
    const heading = byText(root, "Far heading")!;
    expect([heading.tagName, heading.className, heading.id]).toEqual([
      "H2",
      "block-placeholder block-placeholder-heading",
      "far-heading",
    ]);
    expect(byText(root, "A far paragraph")?.querySelector("strong")).toBeNull();
    expect(byText(root, "const far")?.querySelector(".cm-editor")).toBeNull();
    expect(byText(root, "cell")?.textContent).toBe("a\tb\ncell\tother");
    expect(byText(root, "first item")?.textContent).toBe("first item\nsecond item");
    expect(fixture.session.getMarkdown()).toBe(DOCUMENT);
  });

  it("draws the selection's blocks and all between in full, and lets them go again", async () => {
    fixture = await open();
    const { root } = fixture;
    select(fixture, "needle");
    expect(byText(root, "A far paragraph")?.querySelector("strong")?.textContent).toBe("bold");
    expect(byText(root, "Far heading")?.classList.contains("block-placeholder")).toBe(true);

    const { view } = fixture.session;
    select(fixture, "Filler paragraph 180 ");
    const cursor = view.state.selection.from;
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, cursor, view.state.doc.content.size - 1)));
    const drawnFrom = blocks(root).indexOf(byText(root, "Filler paragraph 180 ")!);
    expect(placeholders(root).filter((block) => blocks(root).indexOf(block) >= drawnFrom)).toEqual([]);
    expect(byText(root, "cell")?.querySelector("table")).not.toBeNull();

    // Across most of the document only the ends are drawn in full.
    view.dispatch(view.state.tr.setSelection(new AllSelection(view.state.doc)));
    expect(byText(root, "Filler paragraph 0")?.classList.contains("block-placeholder")).toBe(false);
    expect(byText(root, "Filler paragraph 180 ")?.classList.contains("block-placeholder")).toBe(true);
    expect(byText(root, "The last paragraph.")?.classList.contains("block-placeholder")).toBe(false);

    select(fixture, "Filler paragraph 1 ");
    expect(byText(root, "A far paragraph")?.classList.contains("block-placeholder")).toBe(true);
    expect(byText(root, "Filler paragraph 1 ")?.classList.contains("block-placeholder")).toBe(false);
  });

  it("moves the drawn zone where it is told, keeping the selection's block", async () => {
    fixture = await open();
    const { root } = fixture;
    const { view } = fixture.session;
    const far = byText(root, "Far heading")!;
    const start = view.posAtDOM(far, 0) - 1;
    view.dispatch(view.state.tr.setMeta(liveBlocksKey, { from: start, to: view.state.doc.content.size }));
    expect(placeholders(root).map((block) => block.textContent)).not.toContain("Far heading");
    expect(byText(root, "Filler paragraph 50")?.classList.contains("block-placeholder")).toBe(true);
    // The cursor's block at the start stays drawn in full.
    expect(byText(root, "Filler paragraph 0")?.classList.contains("block-placeholder")).toBe(false);
  });

  it("keeps a far block's text up to date through edits", async () => {
    fixture = await open();
    const { view } = fixture.session;
    let at = -1;
    view.state.doc.descendants((node, position) => {
      if (node.isText && node.text === "quoted line") at = position;
      return at < 0;
    });
    view.dispatch(view.state.tr.insertText("un", at));
    expect(byText(fixture.root, "quoted")?.textContent).toBe("unquoted line");
    expect(byText(fixture.root, "quoted")?.classList.contains("block-placeholder")).toBe(true);
    expect(fixture.session.getMarkdown()).toContain("> unquoted line\n");
  });

  it("takes Ctrl+End and Ctrl+Shift+Home to the document's edges", async () => {
    fixture = await open();
    const { view } = fixture.session;
    const key = (init: KeyboardEventInit) =>
      view.someProp("handleKeyDown", (handle) => handle(view, new KeyboardEvent("keydown", init)));
    expect(key({ key: "End", ctrlKey: true })).toBe(true);
    expect(view.state.selection.to).toBe(view.state.doc.content.size - 1);
    expect(byText(fixture.root, "The last paragraph.")?.classList.contains("block-placeholder")).toBe(false);
    expect(key({ key: "Home", ctrlKey: true, shiftKey: true })).toBe(true);
    expect([view.state.selection.from, view.state.selection.to]).toEqual([1, view.state.doc.content.size - 1]);
    expect(byText(fixture.root, "Filler paragraph 0")?.classList.contains("block-placeholder")).toBe(false);
  });

  it("draws a far heading, a search match and its block in full before scrolling to them", async () => {
    fixture = await open();
    const { view } = fixture.session;
    const heading = extractHeadings(view.state.doc).find((entry) => entry.text === "Far heading")!;
    goToHeading(view, heading.position);
    // What the jump scrolls to.
    const target = view.nodeDOM(heading.position) as HTMLElement;
    expect([target.isConnected, target.tagName, target.classList.contains("block-placeholder")]).toEqual([true, "H2", false]);

    findStep(view.state, { ...DEFAULT_SEARCH_OPTIONS, query: "needle" }, true, view.dispatch);
    expect(view.state.doc.textBetween(view.state.selection.from, view.state.selection.to)).toBe("needle");
    expect(byText(fixture.root, "A far paragraph")?.querySelector("strong")).not.toBeNull();
  });
});
