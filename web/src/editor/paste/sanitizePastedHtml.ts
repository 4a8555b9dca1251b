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

// One child at a time: spreading the children into append() throws once an element
// has more of them than a call may take arguments.
function moveChildren(from: Node, to: Node): void {
  while (from.firstChild !== null) to.appendChild(from.firstChild);
}

const isRoleHeading = (node: Node, body: Element): node is Element =>
  node !== body && node.nodeType === 1 && (node as Element).getAttribute("role") === "heading";

function clean(element: Element): void {
  for (const name of element.getAttributeNames())
    if (name.toLowerCase().startsWith("on")) element.removeAttribute(name);
  // Links are what the schema reads an address from; no other element keeps one either.
  for (const name of ADDRESS_ATTRIBUTES)
    if (isDangerousHref(element.getAttribute(name) ?? "")) element.removeAttribute(name);
  for (const name of styleWrappers(element)) {
    const wrapper = element.ownerDocument.createElement(name);
    moveChildren(element, wrapper);
    element.append(wrapper);
  }
}

// Role headings become real ones. Each parent's children are rebuilt in one pass rather
// than replaced one by one, which costs a walk over the earlier siblings per replacement
// in some DOMs (quadratic for a long run of headings). Deepest parents go first, so a
// heading's own content is final before the heading is rebuilt.
function convertRoleHeadings(body: Element): void {
  // Listed again: the style wrappers are new parents.
  const elements = [body, ...body.querySelectorAll("*")];
  const parents = new Set<Node>();
  for (const element of elements)
    if (isRoleHeading(element, body) && element.parentNode !== null) parents.add(element.parentNode);
  const owner = body.ownerDocument;
  for (let i = elements.length - 1; i >= 0; i--) {
    const parent = elements[i]!;
    if (!parents.has(parent)) continue;
    const rebuilt = owner.createDocumentFragment();
    for (let child = parent.firstChild; child !== null; child = parent.firstChild) {
      if (isRoleHeading(child, body)) {
        parent.removeChild(child);
        const heading = owner.createElement(`h${headingLevel(child)}`);
        moveChildren(child, heading);
        rebuilt.appendChild(heading);
      } else {
        rebuilt.appendChild(child);
      }
    }
    parent.appendChild(rebuilt);
  }
}

/**
 * The body of the cleaned document. Never fails. The editor's schema reads its
 * nodes' values from data attributes (a raw HTML node from a span's data-value),
 * so they stay only in HTML the editor wrote itself.
 */
export function sanitizePastedHtml(html: string, { ownCopy = false } = {}): HTMLElement {
  const body =
    (DOMPurify.sanitize(html, {
      RETURN_DOM: true,
      // Else a leading <template> is parsed into the head and lost with it.
      FORCE_BODY: true,
      FORBID_TAGS: REMOVED,
      ADD_FORBID_CONTENTS: REMOVED,
      ALLOW_DATA_ATTR: ownCopy,
    }) as HTMLElement | null) ?? document.createElement("body");
  for (const element of [body, ...body.querySelectorAll("*")]) clean(element);
  convertRoleHeadings(body);
  return body;
}
