import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseMarkdown } from "../fixtures/markdownFixture";
import type { PrintOptions } from "../EditorHandle";
import { preparePrintTables, printDocument } from "./printDocument";

const options: PrintOptions = { family: "Georgia", size: 16, style: "regular", page: null };
let print: ReturnType<typeof vi.fn>;

beforeEach(() => {
  print = vi.fn();
  vi.stubGlobal("print", print);
  Object.defineProperty(document, "fonts", { value: { ready: Promise.resolve() }, configurable: true });
  HTMLImageElement.prototype.decode = () => Promise.resolve();
});

afterEach(() => {
  window.dispatchEvent(new Event("afterprint"));
  vi.unstubAllGlobals();
});

const printParts = () => ({
  articles: document.querySelectorAll("#quorvane-print").length,
  styles: [...document.head.querySelectorAll("style")].filter((s) => s.textContent?.includes("quorvane-print")).length,
});

describe("printDocument", () => {
  it("prints the document's own rendering and cleans up when the dialog closes", async () => {
    const doc = await parseMarkdown("# Title\n\nSome *text*\n");
    await printDocument(doc, options, "notes.md");
    expect(print).toHaveBeenCalledOnce();
    const article = document.getElementById("quorvane-print")!;
    expect(article.tagName).toBe("ARTICLE");
    expect(article.innerHTML).toContain("<em>text</em>");
    expect(article.querySelector("h1")?.textContent).toBe("Title");
    expect(printParts()).toEqual({ articles: 1, styles: 1 });
    window.dispatchEvent(new Event("afterprint"));
    expect(printParts()).toEqual({ articles: 0, styles: 0 });
  });

  it("a second print first removes the first print's article and style", async () => {
    await printDocument(await parseMarkdown("first\n"), options);
    await printDocument(await parseMarkdown("second\n"), options);
    expect(printParts()).toEqual({ articles: 1, styles: 1 });
    expect(document.getElementById("quorvane-print")?.textContent).toBe("second");
  });

  it("moves a header row into the head and the other rows into a body", async () => {
    await printDocument(await parseMarkdown("| h1 | h2 |\n| - | - |\n| a | b |\n| c | d |\n"), options);
    const table = document.querySelector("#quorvane-print table")!;
    const rows = (section: string) =>
      [...table.querySelectorAll(`${section} > tr`)].map((row) => row.textContent);
    expect([rows("thead"), rows("tbody")]).toEqual([["h1h2"], ["ab", "cd"]]);
    expect(table.lastElementChild?.tagName).toBe("TBODY");
  });

  it("fails with the wait's error and leaves nothing behind", async () => {
    const broken = new Error("The source image cannot be decoded.");
    HTMLImageElement.prototype.decode = () => Promise.reject(broken);
    await expect(
      printDocument(await parseMarkdown("![x](data:image/png;base64,AAAA)\n"), options),
    ).rejects.toBe(broken);
    expect(print).not.toHaveBeenCalled();
    expect(printParts()).toEqual({ articles: 0, styles: 0 });
  });
});

describe("preparePrintTables", () => {
  it("gives a table without a header row no head, and drops column groups", () => {
    const article = document.createElement("article");
    article.innerHTML =
      "<table><colgroup><col></colgroup><tbody><tr><th>a</th><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>";
    preparePrintTables(article);
    const table = article.querySelector("table")!;
    expect([table.tHead, table.querySelector("colgroup")]).toEqual([null, null]);
    expect(table.tBodies[table.tBodies.length - 1]?.rows.length).toBe(2);
  });
});
