/** Closes every open disclosure menu of the page (toolbar, File and submenus). */
export function closeOpenMenus(): void {
  for (const menu of document.querySelectorAll<HTMLDetailsElement>(
    "details[open]",
  )) {
    menu.open = false;
  }
}
