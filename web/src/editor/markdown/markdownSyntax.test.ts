import fc from "fast-check";
import type { Node } from "@milkdown/kit/prose/model";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { closeFixture, openFixture, type Fixture } from "../testing/sessionFixture";
import { markdownTools, type MarkdownTools } from "../testing/markdownTools";

let fixture: Fixture;
let tools: MarkdownTools;
beforeAll(async () => {
  fixture = await openFixture("");
  tools = markdownTools(fixture.session);
}, 30_000);
afterAll(() => closeFixture(fixture));

// What the serialiser writes when a block is rewritten, as after an edit in it.
describe("rewritten blocks", () => {
  it.each([
    ["escaped markup stays escaped", "Write &lt;script&gt; with `code` here.\n", "Write \\<script> with `code` here.\n"],
    ["YAML front matter", "---\ntitle: Notes\ntags: [a, b]\n---\n\n# Plan\n", "---\ntitle: Notes\ntags: [a, b]\n---\n\n# Plan\n"],
    ["TOML front matter", "+++\ndraft = false\n+++\ntext\n", "+++\ndraft = false\n+++\n\ntext\n"],
    ["empty front matter", "---\n---\n\ntext\n", "---\n---\n\ntext\n"],
    ["a rule that opens a file", "---\n\n- a\n", "***\n\n- a\n"],
    ["a heading that opens a list item", "- # Heading in a list\n- plain item\n", "- # Heading in a list\n- plain item\n"],
    ["code that opens a quote", "> ```\n> code\n> ```\n", "> ```\n> code\n> ```\n"],
    ["an empty list item", "- a\n-\n- b\n", "- a\n-\n- b\n"],
    ["a rule that opens a list item", "- ***\n- b\n", "- ***\n- b\n"],
    ["a link without text", "See [](./target.md) and [](<> \"t\").\n", "See [](./target.md) and [](<> \"t\").\n"],
    ["a link over emphasis", "[*foo* bar][x]\n\n[x]: /url\n", "[*foo* bar](/url)\n"],
    ["a definition inside a quote", "> [Ref]: /u \"t\"\n> [ref]\n", "> [Ref]: /u \"t\"\n>\n> [ref](/u \"t\")\n"],
    ["a definition inside a list item", "- a\n\n  [r]: <b c>\n- [r]\n", "- a\n\n  [r]: <b c>\n- [r](<b c>)\n"],
    ["bare addresses", "See https://example.com, www.example.com and a@b.example.com.\n", "See https://example.com, www.example.com and a@b.example.com.\n"],
    ["a reference over its own address", "See [https://example.com/][].\n\n[https://example.com/]: https://example.com/\n", "See <https://example.com/>.\n"],
    ["bare addresses in emphasis", "*www.example.com* and **see https://example.com**\n", "*www.example.com* and **see https://example.com**\n"],
    ["line feeds from references", "&#10;foo&#10;&#10;bar\n", "&#10;foo\n&#10;bar\n"],
    ["a line feed after a hard break", "foo  \n&#10;bar\n", "foo\\\n&#10;bar\n"],
    ["no-break spaces at the edges of lines", "# &nbsp;a&nbsp;\n\n- &nbsp;b\n", "# &#xA0;a&#xA0;\n\n- &#xA0;b\n"],
    ["a backslash before a no-break space that ends a line", "a\\\\&nbsp;\n", "a\\\\&#xA0;\n"],
    ["marks around a link over the same text", "*[a](/u)*, **[`b`](/v)**, ~~[c](/w)~~, [*d*](/x), ***[e](/y)***, **[*f*](/z)**, *g [*h*](/q)*\n", "*[a](/u)*, **[`b`](/v)**, ~~[c](/w)~~, [*d*](/x), ***[e](/y)***, **[*f*](/z)**, *g [*h*](/q)*\n"],
    ["a code fence's info after the language", "```js title=\"a.js\"\nx\n```\n\n~~~{note} 10.0\n~~~\n", "```js title=\"a.js\"\nx\n```\n\n```{note} 10.0\n```\n"],
  ])("%s", (_name, text, written) => {
    const doc = tools.parse(text);
    expect(tools.serializeWhole(doc)).toBe(written);
    expect(tools.parse(written).eq(doc)).toBe(true);
  });

  it("blanks typed before a line feed do not become a hard break", async () => {
    const typed = await openFixture("a‸\nb\n");
    typed.session.view.dispatch(typed.session.view.state.tr.insertText("  "));
    expect(typed.session.getMarkdown()).toBe("a &#x20;\nb\n");
    await closeFixture(typed);
  });

  // A bare address that an edit changed, or that plain text after it would lengthen.
  it.each([
    ["https://example.com and more\n", "exa", "X", "[https://exaXmple.com](https://example.com) and more\n"],
    ["https://example.com and more\n", ".com", ".org", "<https://example.com>.org and more\n"],
    ["https://example.com and more\n", ".com", ",", "https://example.com, and more\n"],
    // Read alone the address would end at the emphasis; in the line it runs on.
    ["*see https://example.com* and more\n", ".com", "x", "*see <https://example.com>*&#x78; and more\n"],
  ])("%j with %j followed by %j", async (markdown, after, typed, written) => {
    const edited = await openFixture(markdown);
    const { state } = edited.session.view;
    const at = 1 + state.doc.textContent.indexOf(after) + after.length;
    // Inside the address the typed text takes the link's mark; after it, none.
    const inside = after === "exa";
    edited.session.view.dispatch(
      inside ? state.tr.insertText(typed, at) : state.tr.insert(at, state.schema.text(typed)),
    );
    expect(edited.session.getMarkdown()).toBe(written);
    await closeFixture(edited);
  });

  // Typed as plain text, an address is escaped; read back, the escape breaks it.
  it.each([
    "Some text and a [site](https://example.com) link.",
    "see https://example.com/a_b or http://x.example.org",
    "mail a@b.example.com or www.example.com",
  ])("plain text %j reads back as the same plain text", async (typed) => {
    const fresh = await openFixture("");
    const { view } = fresh.session;
    view.dispatch(view.state.tr.insertText(typed, 1));
    const written = fresh.session.getMarkdown();
    await closeFixture(fresh);
    const reread = await openFixture(written);
    const { doc } = reread.session.view.state;
    const links: string[] = [];
    doc.descendants((node) => {
      if (node.marks.some((mark) => mark.type.name === "link")) links.push(node.text ?? "");
    });
    expect([doc.textContent, links]).toEqual([typed, []]);
    expect(reread.session.getMarkdown()).toBe(written);
    await closeFixture(reread);
  });

  it("front matter is a block of plain text of its own", () => {
    const doc = tools.parse("---\ntitle: *Notes*\n---\nBody\n");
    expect(doc.child(0).type.name).toBe("front_matter");
    expect(doc.child(0).textContent).toBe("title: *Notes*");
    expect(doc.child(1).textContent).toBe("Body");
  });

  // Text made of the pieces that emphasis, escapes, references and bare addresses are
  // made of; rewritten, it reads back as the document it was read as.
  const piece = fc.constantFrom(
    ..."* ** _ __ ~ [ ] ( ) < > ! \\ ` & &nbsp; # a b foo | - . ;".split(" "),
    " ", " ", "\n", "https://a.bc", "www.x.yz", "a@b.cd", "https://a.bc/x_y", "1. ", "> ",
    // Addresses that an escape or reference breaks, which read as plain text.
    "https\\://a.bc", "www\\.x.yz", "a\\@b.cd", "http&#58;//a.bc",
  );
  // Up to the package's own reading: line feeds in code spans are spaces.
  const shape = (doc: Node) =>
    JSON.stringify(doc.toJSON(), (key, value: unknown) =>
      key === "marker" || key === "bare"
        ? undefined
        : key === "text" && typeof value === "string" ? value.replace(/\s+/g, " ") : value,
    );
  it("inline text reads back as it was read", () => {
    fc.assert(
      fc.property(fc.array(piece, { minLength: 1, maxLength: 14 }), (pieces) => {
        const doc = tools.parse(`${pieces.join("")}\n`);
        expect(shape(tools.parse(tools.serializeWhole(doc)))).toBe(shape(doc));
      }),
      // An e-mail address with an underscore in its domain, which "<…>" does not take;
      // an empty list inside an item after a list of the same bullet ("*\n- *").
      { numRuns: 1500, examples: [[["a@b.cd", "_", "www\\.x.yz", "*"]], [["*", "\n", "-", " ", "*"]]] },
    );
  }, 60_000);
});
