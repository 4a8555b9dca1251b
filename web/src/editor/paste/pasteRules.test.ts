import { Fragment, Slice } from "@milkdown/kit/prose/model";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RichClipboardContent } from "../../host/types";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { IMAGE_MESSAGE } from "./imageContent";
import { transfer } from "../testing/transfer";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

type Answer = RichClipboardContent | null | Error;

// A host whose clipboard answers arrive only when the test releases them.
function heldHost() {
  const asked: string[] = [];
  const pending: ((answer: Answer) => void)[] = [];
  const richClipboard = (expected: string) => {
    asked.push(expected);
    return new Promise<RichClipboardContent | null>((resolve, reject) =>
      pending.push((answer) => (answer instanceof Error ? reject(answer) : resolve(answer))),
    );
  };
  const answer = async (value: Answer) => {
    pending.shift()?.(value);
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { asked, richClipboard, answer };
}

// A paste event as the web view delivers it, through the editor's whole chain.
function paste(view: EditorView, data: DataTransfer): void {
  const event = new Event("paste", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "clipboardData", { value: data });
  view.dom.dispatchEvent(event);
}

function typeText(view: EditorView, text: string): void {
  for (const char of text) {
    const { from, to } = view.state.selection;
    const insert = () => view.state.tr.insertText(char, from, to);
    if (!view.someProp("handleTextInput", (f) => f(view, from, to, char, insert))) view.dispatch(insert());
  }
}

function blocks(view: EditorView): string[] {
  const out: string[] = [];
  view.state.doc.forEach((node) => out.push(`${node.type.name}:${node.textContent}`));
  return out;
}

const WORD_HTML =
  '<meta charset="utf-8"><p><b>Bold</b> text <a href="javascript:alert(1)">here</a></p>' +
  "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table><script>x()</script>";

describe("the paste decision", () => {
  it.each([
    ["an image file", transfer({ "text/plain": "x" }, [{ type: "image/png", name: "shot.png" }])],
    ["HTML holding an img", transfer({ "text/html": "<p>a<img src=x></p>", "text/plain": "a" })],
    ["plain text with image Markdown", transfer({ "text/plain": "Look ![pixel](https://evil.example/p.png)" })],
    ["an img hidden in a raw HTML node", transfer({ "text/html": '<p><strong>a</strong><span data-type="html" data-value="&lt;img src=x&gt;"></span></p>' })],
  ])("refuses %s with the image message", async (_name, data) => {
    const host = heldHost();
    fixture = await openFixture("Before‸\n", undefined, { richClipboard: host.richClipboard });
    paste(fixture.session.view, data);
    expect(fixture.alerts).toEqual([IMAGE_MESSAGE]);
    expect(fixture.session.getMarkdown()).toBe("Before\n");
    expect(host.asked).toEqual([]);
  });

  it("refuses an image the editor read from the browser's own paste", async () => {
    fixture = await openFixture("A‸\n");
    const { view } = fixture.session;
    const { schema } = view.state;
    const image = schema.nodes.image!.create({ src: "blob:quorvane://localhost/1" });
    const slice = new Slice(Fragment.from(schema.nodes.paragraph!.create(null, image)), 1, 1);
    const event = new Event("paste") as ClipboardEvent;
    Object.defineProperty(event, "clipboardData", { value: transfer({}) });
    expect(view.someProp("handlePaste", (f) => f(view, event, slice))).toBe(true);
    expect(fixture.alerts).toEqual([IMAGE_MESSAGE]);
    expect(fixture.session.getMarkdown()).toBe("A\n");
  });

  it.each([
    ["word-processor HTML is cleaned", { "text/html": WORD_HTML, "text/plain": "Bold text here" }, "**Bold** text here\n\n| A  | B  |\n| :- | :- |\n| 1  | 2  |\n"],
    ["rich HTML wins over Markdown-looking text", { "text/html": "<h2>Title</h2>", "text/plain": "# Other" }, "## Title\n"],
    ["HTML without rich tags falls to Markdown text", { "text/html": "<span>Title</span>", "text/plain": "# Title" }, "# Title\n"],
    ["styled spans become strong through the sanitiser", { "text/html": '<span style="font-weight:700">heavy</span>', "text/plain": "heavy" }, "**heavy**\n"],
    ["Markdown text is parsed", { "text/plain": "a **b** c" }, "a **b** c\n"],
  ])("%s", async (_name, data, expected) => {
    const host = heldHost();
    fixture = await openFixture("‸", undefined, { richClipboard: host.richClipboard });
    paste(fixture.session.view, transfer(data));
    // Whether a final line feed is written depends on which block the paste replaced.
    expect(fixture.session.getMarkdown().trimEnd()).toBe(expected.trimEnd());
    expect(fixture.alerts).toEqual([]);
    expect(host.asked).toEqual([]);
  });

  it("joins pasted blocks to the paragraph they land in", async () => {
    fixture = await openFixture("Before‸ after\n");
    paste(fixture.session.view, transfer({ "text/plain": "**one**\n\ntwo" }));
    expect(fixture.session.getMarkdown()).toBe("Before**one**\n\ntwo after\n");
  });

  it.each<[string, Answer, string[]]>([
    ["the host's HTML", { html: "<p>x <b>bold</b></p>", rtf: "{\\rtf1 no}" }, ["paragraph:Ax boldB"]],
    ["the host's RTF when there is no HTML", { html: "", rtf: "{\\rtf1{\\b R}\\par}" }, ["paragraph:ARB"]],
    ["plain paragraphs when the host has nothing", null, ["paragraph:A", "paragraph:one", "paragraph:", "paragraph:two", "paragraph:B"]],
    ["plain text when the host call fails", new Error("gone"), ["paragraph:Aone\n\ntwoB"]],
  ])("a plain paste in the host takes %s", async (_name, answer, expected) => {
    const host = heldHost();
    fixture = await openFixture("A‸B\n", undefined, { richClipboard: host.richClipboard });
    const { view } = fixture.session;
    paste(view, transfer({ "text/plain": "one\r\n\ntwo" }));
    expect(host.asked).toEqual(["one\r\n\ntwo"]);
    expect(blocks(view)).toEqual(["paragraph:AB"]);
    await host.answer(answer);
    expect(blocks(view)).toEqual(expected);
  });

  it("applies the answer at the selection of paste time", async () => {
    const host = heldHost();
    fixture = await openFixture("A‸B\n", undefined, { richClipboard: host.richClipboard });
    const { view } = fixture.session;
    paste(view, transfer({ "text/plain": "x" }));
    fixture.session.selectAll();
    await host.answer({ html: "<p><em>x</em></p>", rtf: "" });
    expect(fixture.session.getMarkdown()).toBe("A*x*B\n");
  });

  it("drops an answer that comes after the document changed", async () => {
    const host = heldHost();
    fixture = await openFixture("A‸\n", undefined, { richClipboard: host.richClipboard });
    const { view } = fixture.session;
    paste(view, transfer({ "text/plain": "x" }));
    typeText(view, "typed");
    await host.answer({ html: "<p><b>late</b></p>", rtf: "" });
    expect(fixture.session.getMarkdown()).toBe("Atyped\n");
    expect(fixture.alerts).toEqual([]);
  });

  it("drops an answer that comes after the editor was destroyed", async () => {
    const host = heldHost();
    fixture = await openFixture("A‸\n", undefined, { richClipboard: host.richClipboard });
    const { view } = fixture.session;
    paste(view, transfer({ "text/plain": "x" }));
    await fixture.session.destroy();
    const dispatch = vi.spyOn(view, "dispatch");
    await host.answer({ html: "<p>late</p>", rtf: "" });
    expect(dispatch).not.toHaveBeenCalled();
  });

  it("leaves a plain paste to the editor outside the host", async () => {
    fixture = await openFixture("A‸\n");
    paste(fixture.session.view, transfer({ "text/plain": "plain words" }));
    expect(fixture.session.getMarkdown()).toBe("Aplain words\n");
  });

  it("leaves HTML and Markdown inside a code block to the editor's plain paste", async () => {
    const host = heldHost();
    fixture = await openFixture("```\nco‸de\n```\n", undefined, { richClipboard: host.richClipboard });
    paste(fixture.session.view, transfer({ "text/html": "<b>**x**</b>", "text/plain": "**x**" }));
    expect(fixture.session.getMarkdown()).toBe("```\nco**x**de\n```\n");
    expect(host.asked).toEqual([]);
  });
});

// Clipboard data the editor's copy can write into.
function writableTransfer(): DataTransfer {
  const data: Record<string, string> = {};
  return {
    getData: (type: string) => data[type] ?? "",
    setData: (type: string, value: string) => void (data[type] = value),
    clearData: () => Object.keys(data).forEach((type) => delete data[type]),
    files: [],
    items: [],
    get types() {
      return Object.keys(data);
    },
  } as unknown as DataTransfer;
}

function copyAll(view: EditorView): DataTransfer {
  const data = writableTransfer();
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 0, view.state.doc.content.size)));
  const event = new Event("copy", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "clipboardData", { value: data });
  view.dom.dispatchEvent(event);
  view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)));
  return data;
}

describe("raw HTML in pasted HTML", () => {
  const RAW = '<span data-type="html" data-value="&lt;iframe src=javascript:alert(1)&gt;">y</span>';
  it.each([
    ["a paragraph", `<p>x ${RAW}</p>`, "x y"],
    ["rich HTML", `<p><b>x</b> ${RAW}</p>`, "**x** y"],
  ])("from another program in %s stays text", async (_name, html, expected) => {
    fixture = await openFixture("‸");
    paste(fixture.session.view, transfer({ "text/html": html, "text/plain": "x y" }));
    expect(fixture.session.getMarkdown().trimEnd()).toBe(expected);
  });

  it.each([
    ["a paragraph", "x <kbd>y</kbd> z\n"],
    ["rich HTML", "**b** x <kbd>y</kbd> z\n"],
  ])("copied and pasted within the editor in %s stays raw HTML", async (_name, markdown) => {
    fixture = await openFixture(markdown);
    const { view } = fixture.session;
    const data = copyAll(view);
    expect(data.getData("text/html")).toContain('data-type="html"');
    paste(view, data);
    expect(fixture.session.getMarkdown()).toBe(markdown.trimEnd() + markdown);
  });
});

describe("pasting into code", () => {
  const VEC = { "text/plain": "vec![1, 2]" };
  it.each<[string, string, Record<string, string>, string]>([
    ["image-like text into inline code", "x `a‸b`\n", VEC, "x `avec![1, 2]b`\n"],
    ["image-like text into a code block", "```\nco‸de\n```\n", VEC, "```\ncovec![1, 2]de\n```\n"],
    ["the plain text, not the HTML, into inline code", "x `a‸b`\n", { "text/html": "<p><b>bold</b> ![i](p.png)</p>", "text/plain": "**x** ![i](p.png)" }, "x `a**x** ![i](p.png)b`\n"],
    ["lines into inline code, each in code", "x `a‸b`\n", { "text/plain": "one\r\n\r\ntwo" }, "x `aone`\n\n`twob`\n"],
  ])("takes %s", async (_name, markdown, data, expected) => {
    const host = heldHost();
    fixture = await openFixture(markdown, undefined, { richClipboard: host.richClipboard });
    paste(fixture.session.view, transfer(data));
    expect(fixture.alerts).toEqual([]);
    expect(fixture.session.getMarkdown()).toBe(expected);
    expect(host.asked).toEqual([]);
  });

  it("still refuses an image without text", async () => {
    fixture = await openFixture("x `a‸b`\n");
    paste(fixture.session.view, transfer({}, [{ type: "image/png", name: "shot.png" }]));
    expect(fixture.alerts).toEqual([IMAGE_MESSAGE]);
    expect(fixture.session.getMarkdown()).toBe("x `ab`\n");
  });
});

describe("typing image Markdown", () => {
  it.each([
    ["the closing bracket of image Markdown", "x ‸\n", "![alt]", "x ![alt", true],
    ["an img tag", "x ‸\n", "<img", "x <im", true],
    ["inside inline code", "x `a‸b`\n", "![alt]", "x a![alt]b", false],
    ["elsewhere in a paragraph that already holds image text", "!\\[old] and ‸\n", "more]", "![old] and more]", false],
    ["a second image in a paragraph that holds one", "!\\[old] and ‸\n", "![new]", "![old] and ![new", true],
  ])("%s", async (_name, markdown, typed, result, refused) => {
    fixture = await openFixture(markdown);
    const { view } = fixture.session;
    typeText(view, typed);
    expect(fixture.alerts).toEqual(refused ? [IMAGE_MESSAGE] : []);
    expect(view.state.doc.firstChild?.textContent).toBe(result);
  });
});

describe("dropping", () => {
  it.each([
    ["an image file from outside is refused", false, true],
    ["content moved within the editor is not refused", true, false],
  ])("%s", async (_name, moved, refused) => {
    vi.stubGlobal("DragEvent", class extends Event {});
    fixture = await openFixture("A‸\n");
    const { view } = fixture.session;
    const event = new Event("drop", { cancelable: true }) as DragEvent;
    Object.defineProperty(event, "dataTransfer", { value: transfer({}, [{ type: "image/jpeg", name: "p.jpg" }]) });
    const taken = view.someProp("handleDrop", (f) => f(view, event, Slice.empty, moved)) ?? false;
    // Handed on, the package's upload hook takes the files and makes nothing of them.
    expect(taken).toBe(true);
    expect(fixture.session.getMarkdown()).toBe("A\n");
    expect(fixture.alerts).toEqual(refused ? [IMAGE_MESSAGE] : []);
    vi.unstubAllGlobals();
  });
});
