// What every disclosure menu of the page shares: how menus close, and where a submenu's
// fixed panel goes when it opens.

import { closeOpenMenus } from "./closeOpenMenus";
import { handleMenuKey } from "./menuKeys";
import { installTooltipsBehind } from "./tooltipsBehind";

const MARGIN = 4;
// How long the mouse rests on a menu entry before its submenu opens, or before an open
// submenu beside it closes: a pointer on its way into a submenu may cross other entries.
export const HOVER_MS = 200;
const NATIVE_MARGIN = 10;

export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface Viewport {
  width: number;
  height: number;
}

/**
 * Where a submenu panel of size w × h goes beside its menu entry r: a style menu drops
 * below its entry; a window submenu opens to the right when it fits, else to the left.
 */
export function placeSubmenu(
  r: Box,
  size: { w: number; h: number },
  view: Viewport,
  styleMenu: boolean,
): { left: number; top: number } {
  const { w, h } = size;
  const across = styleMenu
    ? Math.min(r.left, view.width - w - MARGIN)
    : r.right + w < view.width - MARGIN
      ? r.right
      : r.left - w;
  const down = Math.min(styleMenu ? r.bottom : r.top, view.height - h - MARGIN);
  return { left: Math.max(MARGIN, across), top: Math.max(MARGIN, down) };
}

function contentOf(menu: HTMLDetailsElement): HTMLElement | null {
  return menu.querySelector<HTMLElement>(":scope > div");
}

function place(menu: HTMLDetailsElement, win: Window): void {
  const content = contentOf(menu);
  if (!menu.open || content === null) return;
  const r = menu.getBoundingClientRect();
  const { left, top } = placeSubmenu(
    r,
    { w: content.offsetWidth, h: content.offsetHeight },
    { width: win.innerWidth, height: win.innerHeight },
    menu.classList.contains("style-menu"),
  );
  content.style.left = `${left}px`;
  content.style.top = `${top}px`;
}

/** Shows a menu's content as a native popup at (x, y); rejects when that fails. */
export type ShowNativeMenu = (
  content: HTMLElement,
  x: number,
  y: number,
) => Promise<void>;

/**
 * A summary click whose panel would run past the window's bottom opens the same entries
 * as a native menu instead; the HTML menu opens when the native one fails.
 */
function nativeInstead(
  event: MouseEvent,
  showNative: ShowNativeMenu,
  win: Window,
  ended: () => void,
): void {
  const target = event.target instanceof Element ? event.target : null;
  const summary = target?.closest("summary");
  const menu = summary?.parentElement;
  if (!summary || !(menu instanceof HTMLDetailsElement)) return;
  const content = contentOf(menu);
  if (content === null) return;
  const box = summary.getBoundingClientRect();
  const wasOpen = menu.open;
  menu.open = true;
  const height = content.scrollHeight;
  menu.open = wasOpen;
  if (box.bottom + height + NATIVE_MARGIN <= win.innerHeight) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  closeOpenMenus();
  showNative(content, box.left, box.bottom).then(ended, () => {
    menu.open = true;
  });
}

/** Installs the shared menu behaviour on a page; answers the operation that removes it. */
export function installMenuBehaviour(
  win: Window = window,
  showNative?: ShowNativeMenu,
): () => void {
  const doc = win.document;
  // A press on a summary takes the focus; once the menus are closed it goes back to
  // where it was (the text, usually), unless a chosen entry sent it somewhere else.
  let returnFocus: HTMLElement | null = null;
  const giveFocusBack = () => {
    const target = returnFocus;
    returnFocus = null;
    if (target === null || !target.isConnected) return;
    const active = doc.activeElement;
    if (active !== null && active !== doc.body && !active.closest("details")) return;
    target.focus({ preventScroll: true });
  };
  const closeOthers = (event: Event) => {
    const target = event.target instanceof Node ? event.target : null;
    const summary = target instanceof Element ? target.closest("summary") : null;
    const active = doc.activeElement;
    if (
      summary?.parentElement instanceof HTMLDetailsElement &&
      returnFocus === null &&
      active instanceof HTMLElement &&
      active !== doc.body &&
      !active.closest("details")
    )
      returnFocus = active;
    for (const menu of doc.querySelectorAll<HTMLDetailsElement>("details[open]")) {
      if (target === null || !menu.contains(target)) menu.open = false;
    }
  };
  const clicked = (event: MouseEvent) => {
    const target = event.target instanceof Element ? event.target : null;
    const button = target?.closest("button");
    if (button?.closest("details") && !button.hasAttribute("data-keep-menu"))
      closeOpenMenus();
  };
  const summaryClicked = (event: MouseEvent) => {
    if (showNative) nativeInstead(event, showNative, win, giveFocusBack);
  };
  const keyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    // The focus leaves the closing menu for the summary it was opened from.
    let top: HTMLDetailsElement | null = null;
    for (
      let menu = doc.activeElement?.closest("details[open]") ?? null;
      menu instanceof HTMLDetailsElement;
      menu = menu.parentElement?.closest("details[open]") ?? null
    )
      top = menu;
    top?.querySelector<HTMLElement>(":scope > summary")?.focus({ preventScroll: true });
    closeOpenMenus();
  };
  const toggled = (event: Event) => {
    const menu = event.target;
    if (
      menu instanceof HTMLDetailsElement &&
      !menu.open &&
      doc.querySelector("details[open]") === null
    )
      giveFocusBack();
    if (
      menu instanceof HTMLDetailsElement &&
      menu.open &&
      (menu.classList.contains("window-submenu") ||
        menu.classList.contains("style-menu"))
    )
      win.requestAnimationFrame(() => place(menu, win));
  };
  // Submenus open when the mouse rests on their entry, and close when it rests on another
  // entry of the same menu; the click that often follows keeps a submenu so opened open.
  let hoverTimer: ReturnType<typeof setTimeout> | undefined;
  const openedByHover = new WeakSet<HTMLDetailsElement>();
  const hovered = (event: PointerEvent) => {
    if (event.pointerType !== "mouse") return;
    const target = event.target instanceof Element ? event.target : null;
    const entry = target?.closest("button, summary, p");
    // The entry's own submenu when it heads one, and the menu it is an entry of.
    const own = entry?.tagName === "SUMMARY" ? entry.parentElement : null;
    const menu = (own ?? entry)?.parentElement?.closest("details, .tab-context-menu");
    clearTimeout(hoverTimer);
    if (!entry || !menu) return;
    hoverTimer = setTimeout(() => {
      for (const open of menu.querySelectorAll<HTMLDetailsElement>("details.window-submenu[open]"))
        if (open !== own && open.parentElement?.closest("details, .tab-context-menu") === menu)
          open.open = false;
      if (own instanceof HTMLDetailsElement && own.classList.contains("window-submenu") && !own.open) {
        own.open = true;
        openedByHover.add(own);
      }
    }, HOVER_MS);
  };
  const submenuClicked = (event: MouseEvent) => {
    const summary = event.target instanceof Element ? event.target.closest("summary") : null;
    const submenu = summary?.parentElement;
    if (!(submenu instanceof HTMLDetailsElement) || !openedByHover.has(submenu)) return;
    openedByHover.delete(submenu);
    if (submenu.open) event.preventDefault();
  };
  const tooltipsBehind = installTooltipsBehind(doc);
  doc.addEventListener("pointerover", hovered);
  doc.addEventListener("click", submenuClicked);
  doc.addEventListener("pointerdown", closeOthers, true);
  doc.addEventListener("click", summaryClicked, true);
  doc.addEventListener("click", clicked);
  doc.addEventListener("keydown", keyDown);
  win.addEventListener("keydown", handleMenuKey, true);
  // A toggle event does not bubble; it is seen on its way down.
  doc.addEventListener("toggle", toggled, true);
  win.addEventListener("blur", closeOpenMenus);
  return () => {
    clearTimeout(hoverTimer);
    tooltipsBehind();
    doc.removeEventListener("pointerover", hovered);
    doc.removeEventListener("click", submenuClicked);
    doc.removeEventListener("pointerdown", closeOthers, true);
    doc.removeEventListener("click", summaryClicked, true);
    doc.removeEventListener("click", clicked);
    doc.removeEventListener("keydown", keyDown);
    win.removeEventListener("keydown", handleMenuKey, true);
    doc.removeEventListener("toggle", toggled, true);
    win.removeEventListener("blur", closeOpenMenus);
  };
}
