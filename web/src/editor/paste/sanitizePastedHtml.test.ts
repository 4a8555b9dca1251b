import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { sanitizePastedHtml } from "./sanitizePastedHtml";

describe("sanitizePastedHtml", () => {
  it.each([
    ["removed elements go with their content", "<p>a<script>evil()</script><style>p{}</style><svg><text>s</text></svg>b</p>", "<p>ab</p>"],
    ["event handlers go", '<p onclick="x()" onMouseOver="y()">t</p>', "<p>t</p>"],
    ["a data link keeps its text", '<a href="data:text/html,<b>x</b>">here</a>', "<a>here</a>"],
    ["tab inside the scheme", '<a href="java&#9;script:alert(1)">x</a>', "<a>x</a>"],
    ["line feed and case inside the scheme", '<a href=" JaVa&#10;ScRiPt:alert(1)">x</a>', "<a>x</a>"],
    ["vbscript", '<a href="VBSCRIPT:msgbox">x</a>', "<a>x</a>"],
    ["a web link stays", '<a href="https://example.com/">x</a>', '<a href="https://example.com/">x</a>'],
    ["bold span", '<span style="font-weight:700">b</span>', '<span style="font-weight:700"><strong>b</strong></span>'],
    ["bold, italic and struck nest s > em > strong", '<span style="font-weight:bold;font-style:italic;text-decoration:line-through">x</span>', '<span style="font-weight:bold;font-style:italic;text-decoration:line-through"><s><em><strong>x</strong></em></s></span>'],
    ["weight below 600 is not bold", '<span style="font-weight:500">x</span>', '<span style="font-weight:500">x</span>'],
    ["role heading with aria-level 9", '<div role="heading" aria-level="9" class="c">T</div>', "<h6>T</h6>"],
    ["role heading without a level", '<p role="heading">T</p>', "<h1>T</h1>"],
    ["role heading with level 0", '<p role="heading" aria-level="0">T</p>', "<h1>T</h1>"],
    ["role headings among siblings keep their places", '<p>a</p><div role="heading" aria-level="2">B</div>c<div role="heading">D</div><p>e</p>', "<p>a</p><h2>B</h2>c<h1>D</h1><p>e</p>"],
    ["a role heading inside another and inside a bold span", '<div role="heading" aria-level="3">x<span role="heading" aria-level="4"><i>y</i></span>z</div><span style="font-weight:700"><b role="heading">w</b></span>', '<h3>x<h4><i>y</i></h4>z</h3><span style="font-weight:700"><strong><h1>w</h1></strong></span>'],
    ["a template that opens the text stays in the body", "<template>t</template>x", "<template>t</template>x"],
    ["the editor's data attributes go", '<span data-type="html" data-value="&lt;iframe&gt;">y</span><pre data-language="js">c</pre>', "<span>y</span><pre>c</pre>"],
  ])("%s", (_name, html, expected) => {
    expect(sanitizePastedHtml(html).innerHTML).toBe(expected);
  });

  it("keeps the data attributes in the editor's own copy", () => {
    const html = '<span data-type="html" data-value="&lt;kbd&gt;">&lt;kbd&gt;</span>';
    expect(sanitizePastedHtml(html, { ownCopy: true }).innerHTML).toBe(html);
  });

  // Any mix of markup fragments, attributes and schemes, however broken.
  const fragment = fc.oneof(
    fc.constantFrom(
      "<script>",
      "</script>",
      "<svg>",
      "<math>",
      "<iframe src=x>",
      "<object>",
      "<embed>",
      "<style>",
      "<a ",
      "<p ",
      "<img ",
      "<div ",
      ">",
      "</a>",
      "<!--",
      "-->",
      "<![CDATA[",
      "<noscript>",
      "<template>",
      "<form ",
    ),
    fc
      .tuple(
        fc.constantFrom("href", "onclick", "OnLoad", "onerror", "src", "style", "xlink:href", "formaction", "srcdoc"),
        fc.constantFrom("=", "= ", "=\""),
        fc.constantFrom("javascript:", "JaVaScRiPt:", "java&#9;script:", "java&#x0A;script:", " data:", "vbscript:", "&#106;avascript:", "https:", "x"),
        fc.constantFrom("alert(1)", "\"", "'", " ", ">"),
      )
      .map((parts) => parts.join("")),
    fc.string({ maxLength: 4 }),
  );

  // Past about 125,000 children (65,536 in WebKit) a spread into append() throws.
  it("handles an element with more children than a call takes arguments", () => {
    // Both moves at once: into the bold wrapper, then into the heading.
    const body = sanitizePastedHtml(`<div role="heading" aria-level="2" style="font-weight:bold">${"<br>".repeat(150_000)}</div>`);
    expect(body.querySelector("h2 > strong")?.childElementCount).toBe(150_000);
  }, 60_000);

  it("converts a long run of role headings in one pass over each parent", () => {
    const body = sanitizePastedHtml('<div role="heading" aria-level="2">h</div>t'.repeat(5_000));
    expect(body.childNodes.length).toBe(10_000);
    expect(body.querySelectorAll("h2").length).toBe(5_000);
    expect(body.lastElementChild?.outerHTML).toBe("<h2>h</h2>");
  }, 60_000);

  it("never throws, on any text or markup soup, and always answers a body", () => {
    const soup = fc.array(
      fc.oneof(
        fragment,
        fc.constantFrom('role="heading" ', 'aria-level="7" ', 'style="font-weight:800;font-style:italic" ', "</div>", "<b>", "<table><tr><td>", "<select><option>", "<textarea>"),
        fc.string({ unit: "binary", maxLength: 6 }),
      ),
      { maxLength: 30 },
    );
    fc.assert(
      fc.property(fc.oneof(fc.string({ unit: "binary", maxLength: 200 }), soup.map((parts) => parts.join(""))), (html) => {
        expect(sanitizePastedHtml(html).localName).toBe("body");
      }),
      { numRuns: 300 },
    );
  }, 60_000);

  // Styles are left out (their wrappers are added again on every pass) and so are role
  // headings (a heading inside a heading does not survive being written as HTML and read back).
  it("changes nothing on a second pass over its own output", () => {
    fc.assert(
      fc.property(fc.array(fc.oneof(fragment, fc.constantFrom("</div>", "<b>", "<table><td>", "x")), { maxLength: 25 }), (fragments) => {
        const once = sanitizePastedHtml(fragments.join("").replace(/style|role/gi, "")).innerHTML;
        expect(sanitizePastedHtml(once).innerHTML).toBe(once);
      }),
      { numRuns: 200 },
    );
  }, 60_000);

  it("removes a data: address from an unquoted xlink:href", () => {
    const body = sanitizePastedHtml("<img xlink:href= data:alert(1)<script>");
    for (const element of body.querySelectorAll("*"))
      expect((element.getAttribute("xlink:href") ?? "").trim()).not.toMatch(/^data:/i);
  });

  it("leaves no script, no event handler and no dangerous link, whatever the input", () => {
    fc.assert(
      fc.property(fc.array(fragment, { maxLength: 25 }), (fragments) => {
        const body = sanitizePastedHtml(fragments.join(""));
        for (const element of [body, ...body.querySelectorAll("*")]) {
          expect(["script", "iframe", "object", "embed", "svg", "math", "style"]).not.toContain(element.localName);
          for (const name of element.getAttributeNames()) expect(name.toLowerCase().startsWith("on")).toBe(false);
          const address = (name: string) => (element.getAttribute(name) ?? "").replace(/[\u0000-\u0020]/g, "");
          for (const name of ["href", "xlink:href", "formaction", "action"])
            expect(address(name)).not.toMatch(/^(?:javascript|data|vbscript):/i);
          // An img may keep a data: source; pasted images are refused before this step.
          expect(address("src")).not.toMatch(/^(?:javascript|vbscript):/i);
        }
      }),
      { numRuns: 800 },
    );
  }, 60_000);
});
