// The desktop web view draws a `title` as a native tooltip and changes it only when the
// pointer moves onto another element; a tooltip shown when a menu or a modal dialog
// opens would stay over it. While one is open, the elements behind it give up their
// titles: the tooltip goes with the pointer's next move and none comes up behind.

const LAYERS =
  "details[open], dialog[open], .tab-context-menu, .spelling-context-menu, .tab-navigator";
const HIDDEN = "data-hidden-title";

function restore(element: Element): void {
  const title = element.getAttribute(HIDDEN);
  element.removeAttribute(HIDDEN);
  // A title written meanwhile (by the page's own rendering) is the newer one.
  if (title !== null && !element.hasAttribute("title")) element.setAttribute("title", title);
}

function mayOpenOrClose(node: Node): boolean {
  return node instanceof Element && (node.matches(LAYERS) || node.querySelector(LAYERS) !== null);
}

/** Keeps the titles behind open menus and modal dialogs hidden; answers its removal. */
export function installTooltipsBehind(doc: Document = document): () => void {
  let hiding = false;
  const update = () => {
    const layers = [...doc.querySelectorAll(LAYERS)];
    const inLayer = (element: Element) => layers.some((layer) => layer.contains(element));
    hiding = layers.length > 0;
    for (const element of doc.querySelectorAll(`[${HIDDEN}]`))
      if (!hiding || inLayer(element)) restore(element);
    if (!hiding) return;
    for (const element of doc.querySelectorAll("[title]")) {
      if (inLayer(element)) continue;
      element.setAttribute(HIDDEN, element.getAttribute("title") ?? "");
      element.removeAttribute("title");
    }
  };
  const observer = new MutationObserver((records) => {
    const relevant =
      hiding ||
      records.some((record) =>
        record.type === "attributes"
          ? record.attributeName === "open"
          : [...record.addedNodes, ...record.removedNodes].some(mayOpenOrClose),
      );
    if (relevant) update();
  });
  observer.observe(doc.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["open", "title"],
  });
  update();
  return () => {
    observer.disconnect();
    hiding = false;
    for (const element of doc.querySelectorAll(`[${HIDDEN}]`)) restore(element);
  };
}
