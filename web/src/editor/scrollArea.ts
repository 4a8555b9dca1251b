// The editor's scrolling container and the part of it the user sees.

/** The nearest ancestor of `element` that scrolls its content vertically. */
export function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let parent = element.parentElement; parent !== null; parent = parent.parentElement) {
    const { overflowY } = getComputedStyle(parent);
    if (overflowY === "auto" || overflowY === "scroll") return parent;
  }
  return null;
}

/** The top of `container`'s view: below what sticks at its top (the message lines). */
export function viewTop(container: HTMLElement): number {
  let top = Math.max(0, container.getBoundingClientRect().top);
  for (const child of container.children) {
    if (getComputedStyle(child).position !== "sticky") continue;
    const box = child.getBoundingClientRect();
    if (box.height > 0 && box.top <= top + 1) top = Math.max(top, box.bottom);
  }
  return top;
}
