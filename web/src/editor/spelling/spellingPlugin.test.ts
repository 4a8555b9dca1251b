import "../testing/domShims";
import { undo } from "@milkdown/kit/prose/history";
import { TextSelection } from "@milkdown/kit/prose/state";
import { EditorView } from "@milkdown/kit/prose/view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeAppearance } from "../../appearance/normalizeAppearance";
import type { SpellingIssue } from "../../host/types";
import { stateFor } from "../fixtures/markdownFixture";
import type { SpellingMark } from "./spellingMarks";
import {
  INCOMPLETE_RESULT,
  refreshSpelling,
  spellingMarks,
  spellingPlugin,
  type SpellingOptions,
} from "./spellingPlugin";

const MISSPELT = ["teh", "wrold", "Teh", "TEH", "itemm", "qwzx"];

/** The host's answer for one text: each listed misspelling, with an optional replacement. */
function issuesOf(text: string, replacements: Record<string, string> = {}): SpellingIssue[] {
  const issues: SpellingIssue[] = [];
  for (const hit of text.matchAll(/[\p{L}']+/gu)) {
    if (MISSPELT.includes(hit[0]))
      issues.push({ start: hit.index, length: hit[0].length, replacement: replacements[hit[0]] ?? null });
  }
  return issues;
}

interface Call {
  texts: string[];
  languages: string[];
  settle: (answer?: SpellingIssue[][] | Error | string) => void;
}

let view: EditorView | undefined;
let calls: Call[];
let options: SpellingOptions;
let message: string;
let opened: { mark: SpellingMark; x: number; y: number }[];

beforeEach(() => {
  vi.useFakeTimers();
  calls = [];
  message = "unset";
  opened = [];
  options = { ...normalizeAppearance(undefined), enabled: true, active: true, ignored: [] };
});
afterEach(() => {
  view?.destroy();
  view = undefined;
  vi.useRealTimers();
});

/** A held host: each call waits until the test settles it (by default with `issuesOf`). */
function check(texts: string[], languages: string[]): Promise<SpellingIssue[][]> {
  return new Promise((resolve, reject) => {
    calls.push({
      texts,
      languages,
      settle: (answer) => {
        if (answer instanceof Error || typeof answer === "string") reject(answer);
        else resolve(answer ?? texts.map((text) => issuesOf(text)));
      },
    });
  });
}

async function open(markdown: string) {
  const plugin = spellingPlugin({
    options: () => options,
    check,
    openMenu: (mark, x, y) => opened.push({ mark, x, y }),
    setMessage: (text) => (message = text),
  });
  const state = await stateFor(markdown, [plugin]);
  view = new EditorView(document.createElement("div"), { state });
  return view;
}

/** Waits out the pause and answers every call the run makes. */
async function settleRun() {
  await vi.advanceTimersByTimeAsync(450);
  let answered = 0;
  // Each answer lets the run go on to its next call within a few ticks.
  for (let spin = 0; spin < 20; spin++) {
    while (answered < calls.length) calls[answered++]!.settle();
    await vi.advanceTimersByTimeAsync(0);
  }
}

function marked(editor: EditorView) {
  return spellingMarks(editor.state).map((mark) => [mark.word, editor.state.doc.textBetween(mark.from, mark.to)]);
}

function typeAt(editor: EditorView, position: number, text: string) {
  editor.dispatch(editor.state.tr.insertText(text, position));
}

function positionOf(editor: EditorView, text: string): number {
  let found = -1;
  editor.state.doc.descendants((node, position) => {
    if (found < 0 && node.isText && node.text!.includes(text)) found = position + node.text!.indexOf(text);
  });
  return found;
}

describe("scheduling", () => {
  it("checks 450 ms after the last change, once, with the chosen languages", async () => {
    options.spellLanguages = ["en-US", "de-DE"];
    const editor = await open("teh wrold\n");
    await vi.advanceTimersByTimeAsync(300);
    typeAt(editor, 1, "x");
    await vi.advanceTimersByTimeAsync(449);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.map((call) => [call.texts, call.languages])).toEqual([[["xteh wrold"], ["en-US", "de-DE"]]]);
  });

  it("does not check an inactive or disabled editor until a refresh turns it on", async () => {
    options.active = false;
    const editor = await open("teh\n");
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls).toHaveLength(0);
    options = { ...options, active: true };
    editor.dispatch(refreshSpelling(editor.state.tr));
    await settleRun();
    expect(marked(editor)).toEqual([["teh", "teh"]]);
    expect(message).toBe("");

    options = { ...options, enabled: false };
    editor.dispatch(refreshSpelling(editor.state.tr));
    expect(marked(editor)).toEqual([]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls).toHaveLength(1);
    // Turned on again, the marks are back from the cache.
    options = { ...options, enabled: true };
    editor.dispatch(refreshSpelling(editor.state.tr));
    await settleRun();
    expect([marked(editor), calls.length]).toEqual([[["teh", "teh"]], 1]);
  });

  it("sends distinct texts in slices of 64, one call after another", async () => {
    const paragraphs = Array.from({ length: 130 }, (_, index) => `teh ${index}`);
    const editor = await open([...paragraphs, "teh 0", "teh 1"].join("\n\n"));
    await vi.advanceTimersByTimeAsync(450);
    expect(calls.map((call) => call.texts.length)).toEqual([64]);
    calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.map((call) => call.texts.length)).toEqual([64, 64]);
    calls[1]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    calls[2]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.map((call) => call.texts.length)).toEqual([64, 64, 2]);
    expect(new Set(calls.flatMap((call) => call.texts)).size).toBe(130);
    expect(marked(editor)).toHaveLength(132);
  });

  it.each([
    ["a point over text", (editor: EditorView) => editor.dom.children[110]],
    ["the points between blocks", () => null],
  ])("sends what is on screen first, found at %s, and draws it before the rest is answered", async (_name, hit) => {
    const paragraphs = Array.from({ length: 130 }, (_, index) => `teh ${index}`);
    const editor = await open(paragraphs.join("\n\n"));
    const from = positionOf(editor, "teh 100");
    vi.spyOn(editor.dom, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 500, 400));
    // Paragraphs 20 pixels high, "teh 100" at the top of the screen; a point over text
    // gives a position within them.
    [...editor.dom.children].forEach((block, index) =>
      vi.spyOn(block, "getBoundingClientRect").mockReturnValue(new DOMRect(0, (index - 100) * 20, 500, 20)),
    );
    Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => hit(editor) });
    const lookup = vi
      .spyOn(editor, "posAtCoords")
      .mockImplementation(({ top }) => ({ pos: top < 200 ? from : from + 12, inside: -1, affinity: 1 as const }));
    await vi.advanceTimersByTimeAsync(450);
    expect(calls.at(-1)!.texts.slice(0, 2)).toEqual(["teh 100", "teh 101"]);
    // Between blocks the blocks in view are the bounds: nothing measures every block.
    expect(lookup.mock.calls.length).toBe(hit(editor) === null ? 0 : 2);
    calls.at(-1)!.settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(2);
    // Everything answered so far is drawn: the screen's chunks and the rest of that slice.
    const drawn = spellingMarks(editor.state).map((mark) => mark.from);
    expect([drawn.length, drawn.includes(from), drawn.includes(positionOf(editor, "teh 101"))]).toEqual([64, true, true]);
  });

  it("never has two calls out: a newer run waits for the older call, whose result is dropped", async () => {
    const editor = await open("teh\n");
    await vi.advanceTimersByTimeAsync(450);
    expect(calls).toHaveLength(1);
    typeAt(editor, 4, " wrold");
    await vi.advanceTimersByTimeAsync(450);
    expect(calls).toHaveLength(1);
    calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    // The stale result was not drawn; the new run sends the changed text.
    expect(calls.map((call) => call.texts)).toEqual([["teh"], ["teh wrold"]]);
    expect(marked(editor)).toEqual([]);
    calls[1]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(marked(editor)).toEqual([["teh", "teh"], ["wrold", "wrold"]]);
  });

  it("stops checking when the editor is destroyed", async () => {
    const editor = await open("teh\n");
    await vi.advanceTimersByTimeAsync(200);
    editor.destroy();
    view = undefined;
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls).toHaveLength(0);
  });
});

describe("the check cache", () => {
  it("re-sends only the changed chunk, and keeps results across a change of languages", async () => {
    const editor = await open("teh one\n\nwrold two\n\nthree\n");
    await settleRun();
    typeAt(editor, positionOf(editor, "two") + 3, "s");
    await settleRun();
    expect(calls.map((call) => call.texts)).toEqual([["teh one", "wrold two", "three"], ["wrold twos"]]);

    options = { ...options, spellLanguages: ["de-DE"] };
    editor.dispatch(refreshSpelling(editor.state.tr));
    await settleRun();
    options = { ...options, spellLanguages: [] };
    editor.dispatch(refreshSpelling(editor.state.tr));
    await settleRun();
    expect(calls.map((call) => call.languages)).toEqual([[], [], ["de-DE"]]);
  });

  it("past 512 entries keeps only what the document uses, so a large document is not re-sent", async () => {
    const many = Array.from({ length: 600 }, (_, index) => `word ${index}`).join("\n\n");
    const editor = await open(many);
    await settleRun();
    expect(calls.flatMap((call) => call.texts)).toHaveLength(600);
    typeAt(editor, positionOf(editor, "word 7") + 6, "x");
    await settleRun();
    expect(calls.at(-1)!.texts).toEqual(["word 7x"]);

    // "word 7" was replaced and is no longer kept: bringing it back sends it again.
    undo(editor.state, editor.dispatch);
    await settleRun();
    expect(calls.at(-1)!.texts).toEqual(["word 7"]);
  });
});

describe("marks", () => {
  it("leaves out the personal dictionary and ignored words whatever their case", async () => {
    options.dictionary = ["TEH"];
    options.ignored = ["Wrold"];
    const editor = await open("teh wrold itemm\n");
    await settleRun();
    expect(marked(editor)).toEqual([["itemm", "itemm"]]);
  });

  it("follow edits at once: moved by text before them, dropped when typed into", async () => {
    const editor = await open("teh wrold\n");
    await settleRun();
    typeAt(editor, 1, "so ");
    expect(marked(editor)).toEqual([["teh", "teh"], ["wrold", "wrold"]]);
    // Typing right after a word does not stretch its mark; typing inside drops it.
    typeAt(editor, positionOf(editor, "teh") + 3, "!");
    typeAt(editor, positionOf(editor, "wrold") + 2, "x");
    expect(marked(editor)).toEqual([["teh", "teh"]]);
    expect(editor.dom.querySelector(".spelling-error")?.textContent).toBe("teh");
  });

  it("re-marks only the blocks edited since the last run; the others keep theirs in place", async () => {
    const editor = await open("teh one\n\nwrold two\n\nthree itemm\n\nfour\n");
    await settleRun();
    // Within one pause: a misspelling typed into the first block (moving everything
    // after it), the third block's word fixed, a new block split off the last one.
    typeAt(editor, positionOf(editor, "one") + 3, " qwzx");
    editor.dispatch(editor.state.tr.insertText("item", positionOf(editor, "itemm"), positionOf(editor, "itemm") + 5));
    editor.dispatch(editor.state.tr.split(positionOf(editor, "four") + 2));
    typeAt(editor, positionOf(editor, "ur"), "Teh ");
    await settleRun();
    expect(calls.at(-1)!.texts).toEqual(["teh one qwzx", "three item", "fo", "Teh ur"]);
    expect(marked(editor)).toEqual([
      ["teh", "teh"],
      ["qwzx", "qwzx"],
      ["wrold", "wrold"],
      ["Teh", "Teh"],
    ]);

    // A new dictionary word leaves the untouched blocks too.
    options = { ...options, dictionary: ["wrold"] };
    editor.dispatch(refreshSpelling(editor.state.tr));
    await settleRun();
    expect(marked(editor).map(([word]) => word)).toEqual(["teh", "qwzx", "Teh"]);
    // Deleting a whole block takes its marks; the rest stay.
    const first = editor.state.doc.child(0).nodeSize;
    editor.dispatch(editor.state.tr.delete(0, first));
    await settleRun();
    expect(marked(editor)).toEqual([["Teh", "Teh"]]);
  });

  it("drops a result for a document that changed during the run", async () => {
    const editor = await open("teh\n");
    await vi.advanceTimersByTimeAsync(450);
    typeAt(editor, 4, "x");
    calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(marked(editor)).toEqual([]);
  });
});

describe("failures", () => {
  it.each<[string, SpellingIssue[][] | Error | string, string]>([
    ["a host failure shows its own text", "Invalid spelling language.", "Invalid spelling language."],
    ["an answer with fewer lists than texts", [], `Error: ${INCOMPLETE_RESULT}`],
  ])("%s, and the marks stay", async (_name, answer, shown) => {
    const editor = await open("teh\n");
    await settleRun();
    typeAt(editor, 4, " wrold");
    await vi.advanceTimersByTimeAsync(450);
    calls[1]!.settle(answer);
    await vi.advanceTimersByTimeAsync(0);
    expect(message).toBe(shown);
    expect(marked(editor)).toEqual([["teh", "teh"]]);
  });
});

describe("right-click", () => {
  it("opens the menu for the underlined word at its current place", async () => {
    const editor = await open("teh wrold\n");
    await settleRun();
    typeAt(editor, 1, "so ");
    const underline = [...editor.dom.querySelectorAll(".spelling-error")].find((e) => e.textContent === "wrold")!;
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 40, clientY: 50 });
    underline.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    const from = positionOf(editor, "wrold");
    expect(opened).toEqual([{ mark: { from, to: from + 5, word: "wrold", replacement: null }, x: 40, y: 50 }]);
    expect(editor.dom.getAttribute("spellcheck")).toBe("false");
  });
});

describe("autocorrect", () => {
  beforeEach(() => {
    options.autocorrect = true;
    options.corrections = [{ from: "teh", to: "the" }];
  });

  /** Types one character at the cursor the way the view does: the plug-in first. */
  function typeChar(editor: EditorView, text: string) {
    const { from, to } = editor.state.selection;
    const taken = editor.someProp("handleTextInput", (handle) =>
      handle(editor, from, to, text, () => editor.state.tr.insertText(text, from, to)),
    );
    if (!taken) editor.dispatch(editor.state.tr.insertText(text, from, to));
  }

  function typeText(editor: EditorView, text: string) {
    for (const char of text) typeChar(editor, char);
  }

  it.each<[string, string, string]>([
    ["Teh", " ", "The "],
    ["TEH", ".", "THE."],
    ["teh", "?", "the?"],
    ["tehx", " ", "tehx "],
    ["teh", "x", "tehx"],
  ])("%s then %j gives %j", async (word, typed, result) => {
    const editor = await open("‸\n");
    typeText(editor, word + typed);
    expect(editor.state.doc.textContent).toBe(result);
  });

  it("one undo takes back the correction with the typed blank", async () => {
    const editor = await open("‸\n");
    typeText(editor, "Teh");
    await vi.advanceTimersByTimeAsync(1000);
    typeChar(editor, " ");
    expect(editor.state.doc.textContent).toBe("The ");
    undo(editor.state, editor.dispatch);
    expect(editor.state.doc.textContent).toBe("Teh");
  });

  it.each<[string, string, Partial<SpellingOptions>]>([
    ["inside inline code", "`teh‸`\n", {}],
    ["inside a link", "[teh‸](https://example.org)\n", {}],
    ["inside a code block", "```\nteh‸\n```\n", {}],
    ["for a dictionary word in another case", "Teh‸\n", { dictionary: ["TEH"] }],
    ["for an ignored word", "teh‸\n", { ignored: ["teh"] }],
    ["with autocorrect off", "teh‸\n", { autocorrect: false }],
  ])("does nothing %s", async (_name, markdown, patch) => {
    Object.assign(options, patch);
    const editor = await open(markdown);
    const before = editor.state.doc.textContent;
    typeChar(editor, " ");
    const after = editor.state.doc.textContent;
    expect([after.length, /teh/iu.test(after), /the/iu.test(after)]).toEqual([before.length + 1, true, false]);
  });

  it("uses the host's replacement of a mark spanning exactly the word, never an empty one", async () => {
    options.corrections = [];
    const editor = await open("wrold teh‸\n");
    await vi.advanceTimersByTimeAsync(450);
    calls[0]!.settle([issuesOf("wrold teh", { wrold: "", teh: "the" })]);
    await vi.advanceTimersByTimeAsync(0);
    editor.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 10)));
    typeChar(editor, " ");
    editor.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 6)));
    typeChar(editor, ",");
    expect(editor.state.doc.textContent).toBe("wrold, the ");
  });
});
