// While a menu of the page is open, its keys belong to it: arrows, Tab, Home and End
// walk its entries, a letter goes to the next entry that starts with it, Right opens a
// submenu and Left goes back out of it, Enter and Space press the entry. No such key
// reaches the editor behind the menu, even where the menu was opened with the mouse and
// the focus stayed in the text.

/** Tab as the desktop web view gives it: with Shift, its key is "Unidentified". */
export function isTabKey(event: KeyboardEvent): boolean {
  return event.code === "Tab" || event.key === "Tab";
}

// The context menus of the page, drawn without a disclosure element.
const CONTEXT_MENUS = ".tab-context-menu, .spelling-context-menu";
const ITEMS = "button, summary, input, select, textarea, [tabindex]:not([tabindex='-1'])";

/** The open menu the keys go to: the innermost open disclosure menu, else a context menu. */
export function activeMenu(doc: Document): HTMLElement | null {
  const open = [...doc.querySelectorAll<HTMLDetailsElement>("details[open]")];
  const innermost = open.find((menu) => menu.querySelector("details[open]") === null);
  if (innermost !== undefined) return innermost;
  return doc.querySelector<HTMLElement>(CONTEXT_MENUS);
}

function ownerOf(item: HTMLElement): Element | null {
  // A summary is an entry of the menu around its submenu.
  const from = item.tagName === "SUMMARY" ? item.parentElement?.parentElement : item;
  return from?.closest(`details, ${CONTEXT_MENUS}`) ?? null;
}

/** The menu's own entries that can take the focus, in order. */
export function menuItems(menu: HTMLElement): HTMLElement[] {
  return [...menu.querySelectorAll<HTMLElement>(ITEMS)].filter(
    (item) =>
      item !== menu.querySelector(":scope > summary") &&
      ownerOf(item) === menu &&
      !item.matches(":disabled") &&
      item.getClientRects().length > 0,
  );
}

function isTextField(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && target.matches("input, select, textarea");
}

function label(item: HTMLElement): string {
  return (item.getAttribute("aria-label") ?? item.textContent ?? "").trim().toLowerCase();
}

function focusIn(menu: HTMLElement, index: number): void {
  const items = menuItems(menu);
  if (items.length === 0) return;
  items[(index + items.length) % items.length]?.focus({ preventScroll: false });
}

function step(menu: HTMLElement, by: number, doc: Document): void {
  const items = menuItems(menu);
  const at = items.indexOf(doc.activeElement as HTMLElement);
  if (at < 0) focusIn(menu, by > 0 ? 0 : -1);
  else focusIn(menu, at + by);
}

function byLetter(menu: HTMLElement, letter: string, doc: Document): void {
  const items = menuItems(menu);
  const at = items.indexOf(doc.activeElement as HTMLElement);
  for (let i = 1; i <= items.length; i++) {
    const item = items[(at + i + items.length) % items.length];
    if (item !== undefined && label(item).startsWith(letter)) {
      item.focus();
      return;
    }
  }
}

/**
 * The window's capture-phase key handler for open menus. Keys with Ctrl, Alt or Meta go
 * on (the window's shortcuts and the tab switcher), and so do the function keys; Escape
 * is left to the handlers that close the menus.
 */
export function handleMenuKey(event: KeyboardEvent): void {
  if (event.defaultPrevented || event.isComposing) return;
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.key === "Escape" || /^F\d+$/.test(event.key)) return;
  const doc = (event.view?.document ?? document) as Document;
  const menu = activeMenu(doc);
  if (menu === null) return;
  const active = doc.activeElement;
  const inside = active instanceof HTMLElement && menu.contains(active);
  const tab = isTabKey(event);
  // A field inside a menu keeps its own keys; Tab still walks the menu.
  if (inside && isTextField(active) && !tab && event.key !== "ArrowUp" && event.key !== "ArrowDown")
    return;
  event.stopImmediatePropagation();
  const key = tab ? (event.shiftKey ? "ArrowUp" : "ArrowDown") : event.key;
  // Enter and Space press the focused entry, by the element's own default action.
  if ((key === "Enter" || key === " ") && inside) return;
  event.preventDefault();
  const summary = active instanceof HTMLElement && active.tagName === "SUMMARY" ? active : null;
  const submenu = summary?.parentElement;
  switch (key) {
    case "ArrowDown":
      step(menu, 1, doc);
      return;
    case "ArrowUp":
      step(menu, -1, doc);
      return;
    case "Home":
      focusIn(menu, 0);
      return;
    case "End":
      focusIn(menu, -1);
      return;
    case "Enter":
    case " ":
      // The focus is outside the menu (in the text, say): it goes to the first entry.
      focusIn(menu, 0);
      return;
    case "ArrowRight":
      // On a closed submenu's entry: open it and go to its first entry.
      if (summary !== null && submenu instanceof HTMLDetailsElement && submenu !== menu) {
        submenu.open = true;
        requestAnimationFrame(() => focusIn(submenu, 0));
      }
      return;
    case "ArrowLeft": {
      // Out of a submenu, back to its entry in the menu around it.
      const parent = menu.parentElement?.closest("details, " + CONTEXT_MENUS);
      if (menu instanceof HTMLDetailsElement && parent != null) {
        menu.open = false;
        menu.querySelector<HTMLElement>(":scope > summary")?.focus();
      }
      return;
    }
    default:
      if (event.key.length === 1 && /\S/.test(event.key)) byLetter(menu, event.key.toLowerCase(), doc);
  }
}
