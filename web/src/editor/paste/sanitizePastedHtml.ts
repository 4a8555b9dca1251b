// Cleans HTML from other programs before the editor's DOM parser reads it.
// DOMPurify does the general cleaning (scripts, handlers, unsafe addresses);
// the steps after it keep what a word processor says with styles and roles.

import DOMPurify from "dompurify";

const REMOVED = [
  "script",
  "style",
  "iframe",
  "object",
  "embed",
  "svg",
  "math",
  "link",
  "meta",
  "base",
];

// DOMPurify lets data: addresses through on some of these (an unquoted xlink:href on an img).
const ADDRESS_ATTRIBUTES = ["href", "xlink:href", "action", "formaction"];

// Browsers drop tab, CR and LF anywhere in an address and read the scheme in any case.
const DANGEROUS_HREF = /^(?:javascript|data|vbscript):/i;

export function isDangerousHref(href: string): boolean {
  const compact = href.replace(/[\t\r\n]/g, "").replace(/^[\u0000-\u0020]+/, "");
  return DANGEROUS_HREF.test(compact);
}

// Elements without inline style support (none in an HTML document) give none.
function styleWrappers(element: Element): string[] {
  const style = (element as Partial<ElementCSSInlineStyle>).style;
  if (style === undefined) return [];
  const wrappers: string[] = [];
  const weight = style.fontWeight;
  if (weight === "bold" || (weight !== "" && Number(weight) >= 600)) wrappers.push("strong");
  if (style.fontStyle === "italic") wrappers.push("em");
  const decoration = `${style.textDecoration} ${style.textDecorationLine}`;
  if (decoration.includes("line-through")) wrappers.push("s");
  return wrappers;
}

function headingLevel(element: Element): number {
  const level = Math.trunc(Number(element.getAttribute("aria-level")));
  if (!Number.isFinite(level) || level < 1) return 1;
  return Math.min(6, level);
}

function clean(element: Element, isBody: boolean): void {
  for (const name of element.getAttributeNames())
    if (name.toLowerCase().startsWith("on")) element.removeAttribute(name);
  // Links are what the schema reads an address from; no other element keeps one either.
  for (const name of ADDRESS_ATTRIBUTES)
    if (isDangerousHref(element.getAttribute(name) ?? "")) element.removeAttribute(name);
  const owner = element.ownerDocument;
  for (const name of styleWrappers(element)) {
    const wrapper = owner.createElement(name);
    wrapper.append(...element.childNodes);
    element.append(wrapper);
  }
  if (!isBody && element.getAttribute("role") === "heading") {
    const heading = owner.createElement(`h${headingLevel(element)}`);
    heading.append(...element.childNodes);
    element.replaceWith(heading);
  }
}

/** The body of the cleaned document. Never fails. */
export function sanitizePastedHtml(html: string): HTMLElement {
  const body =
    (DOMPurify.sanitize(html, {
      RETURN_DOM: true,
      FORBID_TAGS: REMOVED,
      ADD_FORBID_CONTENTS: REMOVED,
    }) as HTMLElement | null) ?? document.createElement("body");
  const elements = [body, ...body.querySelectorAll("*")];
  for (const element of elements) clean(element, element === body);
  return body;
}
