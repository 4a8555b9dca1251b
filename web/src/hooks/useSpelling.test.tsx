import "../editor/testing/domShims";
import { EditorView } from "@milkdown/kit/prose/view";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  normalizeAppearance,
  type Appearance,
} from "../appearance/normalizeAppearance";
import { SpellingMenu } from "../components/spelling/SpellingMenu";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import type { SpellingIssue } from "../host/types";
import { buttonNamed, cleanup, click, pressKey, render } from "../testing/render";
import { stateFor } from "../editor/fixtures/markdownFixture";
import { menuPlace, TEXT_CHANGED_MESSAGE, useSpelling, type Spelling } from "./useSpelling";

let view: EditorView | null = null;
let host: FakeShellHost;
let suggestions: (word: string) => Promise<string[]>;

beforeEach(() => {
  host = new FakeShellHost();
  suggestions = async () => ["the", "", "ten"];
  host.answer = async (command, args) => {
    const { texts, word } = args as { texts: string[]; word: string };
    if (command === "spelling_suggest") return suggestions(word);
    if (command !== "spelling_check") return null;
    return texts.map((text) => {
      const issues: SpellingIssue[] = [];
      for (const hit of text.matchAll(/teh\p{L}*|wrold/gu))
        issues.push({ start: hit.index, length: hit[0].length, replacement: hit[0] === "wrold" ? "world" : null });
      return issues;
    });
  };
  setShellHost(host);
});
function closeEditor() {
  cleanup();
  view?.destroy();
  view = null;
}

afterEach(() => {
  closeEditor();
  setShellHost(null);
});

interface Recorded {
  patches: Partial<Appearance>[];
  overrides: (boolean | undefined)[];
  focused: number;
}

function Harness(props: {
  appearance: Appearance;
  override?: boolean;
  recorded: Recorded;
  expose: (spelling: Spelling) => void;
}) {
  const spelling = useSpelling({
    view: () => view,
    ready: true,
    active: true,
    appearance: props.appearance,
    onAppearanceChange: (patch) => props.recorded.patches.push(patch),
    spellOverride: props.override,
    onSpellOverride: (value) => props.recorded.overrides.push(value),
    focusEditor: () => void props.recorded.focused++,
  });
  props.expose(spelling);
  return (
    <>
      {spelling.menu && <SpellingMenu {...spelling.menu} />}
      <p className="message">{spelling.shownMessage}</p>
    </>
  );
}

async function open(markdown: string, patch: Partial<Appearance> = {}, override?: boolean) {
  const recorded: Recorded = { patches: [], overrides: [], focused: 0 };
  let spelling: Spelling | undefined;
  const root = await render(
    <Harness
      appearance={{ ...normalizeAppearance(undefined), ...patch }}
      override={override}
      recorded={recorded}
      expose={(current) => (spelling = current)}
    />,
  );
  view = new EditorView(document.createElement("div"), { state: await stateFor(markdown, [spelling!.plugin()]) });
  document.body.append(view.dom);
  await vi.waitFor(() => expect(view!.dom.querySelector(".spelling-error")).not.toBeNull(), { timeout: 10_000 });
  const menu = () => root.querySelector<HTMLElement>(".spelling-context-menu");
  const rightClick = async (word: string) => {
    const underline = [...view!.dom.querySelectorAll(".spelling-error")].find((e) => e.textContent === word)!;
    await act(async () => {
      underline.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 20, clientY: 30 }));
    });
    await vi.waitFor(() => expect(menu()?.textContent).not.toContain("Checking suggestions…"), { timeout: 5000 });
  };
  const entries = () => [...(menu()?.querySelectorAll("button") ?? [])].map((b) => b.textContent);
  return { root, recorded, menu, rightClick, entries, text: () => view!.state.doc.textContent };
}

describe("the suggestions menu", () => {
  it("lists the host's suggestions without empty ones, and a choice replaces the word", async () => {
    const editor = await open("I saw teh cat.\n");
    await editor.rightClick("teh");
    expect(editor.menu()?.querySelector(".menu-label")?.textContent).toBe("teh");
    expect(editor.entries()).toEqual([
      "the", "ten", "Ignore in this document", "Add to personal dictionary", "the", "ten", "Spellcheck this document",
    ]);
    await click(buttonNamed(editor.menu()!, "the"));
    expect([editor.text(), editor.menu()]).toEqual(["I saw the cat.", null]);
  });

  it("puts the host's own replacement first when the suggestions lack it", async () => {
    suggestions = async () => ["word"];
    const editor = await open("wrold\n");
    await editor.rightClick("wrold");
    expect(editor.entries().slice(0, 2)).toEqual(["world", "word"]);
  });

  it("shows a failed suggestion request and keeps the other entries", async () => {
    suggestions = () => Promise.reject("Windows spelling service: Access is denied. (0x80070005)");
    const editor = await open("teh\n");
    await editor.rightClick("teh");
    expect(editor.menu()?.querySelector(".spelling-menu-error")?.textContent).toBe(
      "Windows spelling service: Access is denied. (0x80070005)",
    );
    expect(editor.menu()?.textContent).toContain("No suggestions available");
    await click(buttonNamed(editor.menu()!, "Ignore in this document"));
    await vi.waitFor(() => expect(view!.dom.querySelector(".spelling-error")).toBeNull(), { timeout: 10_000 });
  });

  it("replaces nothing when the word changed meanwhile, and says so", async () => {
    const editor = await open("teh\n");
    await editor.rightClick("teh");
    act(() => view!.dispatch(view!.state.tr.insertText("x", 2)));
    await click(buttonNamed(editor.menu()!, "the"));
    expect(editor.text()).toBe("txeh");
    expect(editor.root.querySelector(".message")?.textContent).toBe(TEXT_CHANGED_MESSAGE);
  });

  it("adds to the personal dictionary, unless it is full or the word too long", async () => {
    const editor = await open("teh\n", { dictionary: ["alpha"] });
    await editor.rightClick("teh");
    await click(buttonNamed(editor.menu()!, "Add to personal dictionary"));
    expect(editor.recorded.patches).toEqual([{ dictionary: ["alpha", "teh"] }]);
    closeEditor();

    const full = await open("teh\n", { dictionary: Array.from({ length: 2048 }, (_, i) => `w${i}`) });
    await full.rightClick("teh");
    expect(buttonNamed(full.menu()!, "Add to personal dictionary").disabled).toBe(true);
    closeEditor();

    const long = `teh${"a".repeat(126)}`;
    const tooLong = await open(`${long}\n`);
    await tooLong.rightClick(long);
    expect(buttonNamed(tooLong.menu()!, "Add to personal dictionary").disabled).toBe(true);
  });

  it("“Always correct to” replaces the word and remembers one correction a word, the newest 256", async () => {
    const older = Array.from({ length: 256 }, (_, i) => ({ from: `w${i}`, to: "x" }));
    const editor = await open("teh\n", { corrections: [{ from: "w0", to: "y" }, { from: "TEH", to: "tea" }, ...older] });
    await editor.rightClick("teh");
    const always = editor.menu()!.querySelector("details")!;
    await click(buttonNamed(always, "ten"));
    expect(editor.text()).toBe("ten");
    const [patch] = editor.recorded.patches;
    expect(patch?.autocorrect).toBe(true);
    expect(patch?.corrections).toHaveLength(256);
    expect(patch?.corrections?.at(-1)).toEqual({ from: "teh", to: "ten" });
    expect(patch?.corrections?.some((c) => c.from === "TEH")).toBe(false);
    expect(patch?.corrections?.[0]).toEqual({ from: "w1", to: "x" });
  });

  it("switches spelling for this document, and offers the global setting only while overridden", async () => {
    const plain = await open("teh\n");
    await plain.rightClick("teh");
    expect(plain.entries()).not.toContain("Use global spelling setting");
    const toggle = plain.menu()!.querySelector("[role=menuitemcheckbox]")!;
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    await click(toggle as HTMLElement);
    expect(plain.recorded.overrides).toEqual([false]);
    closeEditor();

    // An override of true over a global "off" still checks this document.
    const overridden = await open("teh\n", { spellcheck: false }, true);
    await overridden.rightClick("teh");
    await click(buttonNamed(overridden.menu()!, "Use global spelling setting"));
    expect(overridden.recorded.overrides).toEqual([undefined]);
  });

  it.each(["the", "Ignore in this document", "Add to personal dictionary", "Spellcheck this document"])(
    "“%s” gives the focus back to the text",
    async (entry) => {
      const editor = await open("teh\n");
      await editor.rightClick("teh");
      await click(buttonNamed(editor.menu()!, entry));
      expect([editor.menu(), editor.recorded.focused]).toEqual([null, 1]);
    },
  );

  it("closes on Escape and on a press outside it, and not on a press inside", async () => {
    const editor = await open("teh\n");
    await editor.rightClick("teh");
    await act(async () => editor.menu()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(editor.menu()).not.toBeNull();
    await act(async () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(editor.menu()).toBeNull();
    await editor.rightClick("teh");
    await pressKey(document.body, "Escape");
    expect(editor.menu()).toBeNull();
  });
});

describe("menu placement", () => {
  it.each<[string, [number, number, number, number], { x: number; y: number }]>([
    ["inside the window", [100, 80, 1200, 900], { x: 100, y: 80 }],
    ["near the right and bottom edges", [1150, 880, 1200, 900], { x: 900, y: 540 }],
    ["a window too small for the menu", [50, 50, 200, 300], { x: 4, y: 4 }],
  ])("%s", (_name, [x, y, width, height], place) => {
    expect(menuPlace(x, y, width, height)).toEqual(place);
  });
});
