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
  ])("%s", (_name, html, expected) => {
    expect(sanitizePastedHtml(html).innerHTML).toBe(expected);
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
