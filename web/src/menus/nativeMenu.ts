// An HTML menu shown as the shell's native popup menu: the same entries, labels, icons
// and submenus; choosing an entry clicks its HTML element.

import {
  closeResource,
  newImage,
  newMenu,
  popupMenuResource,
  type PopupMenuItem,
} from "../host/shell";

const ICON_SIZE = 16;
const SVG_NS = "http://www.w3.org/2000/svg";

/** An element's text without its icons and shortcuts, trimmed; "&" doubled for native menus. */
export function nativeLabel(element: Element): string {
  const copy = element.cloneNode(true) as Element;
  for (const extra of copy.querySelectorAll("svg, kbd")) extra.remove();
  return doubleAmpersands((copy.textContent ?? "").trim());
}

// A single "&" marks an access key in a native menu.
function doubleAmpersands(text: string): string {
  return text.replaceAll("&", "&&");
}

function buttonLabel(button: HTMLButtonElement): string {
  return (
    nativeLabel(button) ||
    doubleAmpersands(button.getAttribute("aria-label")?.trim() ?? "") ||
    doubleAmpersands(button.title.trim())
  );
}

/** Draws an element's first `svg` in its text colour: 16 × 16 RGBA pixels, or null without one. */
export type IconRenderer = (element: Element) => Promise<Uint8ClampedArray | null>;

export const renderIcon: IconRenderer = async (element) => {
  const svg = element.querySelector("svg");
  if (svg === null) return null;
  const copy = svg.cloneNode(true) as Element;
  copy.setAttribute("xmlns", SVG_NS);
  copy.setAttribute("width", String(ICON_SIZE));
  copy.setAttribute("height", String(ICON_SIZE));
  const colour = getComputedStyle(element).color;
  const text = new XMLSerializer().serializeToString(copy).replaceAll("currentColor", colour);
  const image = new Image(ICON_SIZE, ICON_SIZE);
  image.src = `data:image/svg+xml,${encodeURIComponent(text)}`;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = ICON_SIZE;
  canvas.height = ICON_SIZE;
  const context = canvas.getContext("2d");
  if (context === null) return null;
  context.drawImage(image, 0, 0, ICON_SIZE, ICON_SIZE);
  return context.getImageData(0, 0, ICON_SIZE, ICON_SIZE).data;
};

type Entry = Extract<PopupMenuItem, { text: string }>;

interface Collected {
  /** The element each chosen id clicks, by id. */
  targets: HTMLElement[];
  /** The entries that get an icon, with the element it is drawn from. */
  icons: { item: Entry; from: Element }[];
}

function collect(container: Element, found: Collected): PopupMenuItem[] {
  const items: PopupMenuItem[] = [];
  const withIcon = (item: Entry, from: Element): Entry => {
    if (from.querySelector("svg") !== null) found.icons.push({ item, from });
    return item;
  };
  for (const child of container.children) {
    if (child instanceof HTMLButtonElement) {
      const text = buttonLabel(child);
      if (text === "") continue;
      const id = String(found.targets.length);
      found.targets.push(child);
      items.push(withIcon({ id, text, enabled: !child.disabled }, child));
      continue;
    }
    const summary = child.querySelector(":scope > summary");
    const content = child.querySelector(":scope > div");
    if (child instanceof HTMLDetailsElement && summary !== null && content !== null) {
      items.push(withIcon({ text: nativeLabel(summary), items: collect(content, found) }, summary));
    } else if (child instanceof HTMLHRElement) {
      items.push({ separator: true });
    } else if (child instanceof HTMLDivElement) {
      items.push(...collect(child, found));
    } else if ((child.textContent ?? "").trim() !== "") {
      items.push({ text: nativeLabel(child), enabled: false });
    }
  }
  return items;
}

/**
 * Shows a menu's content as a native popup at the logical point (x, y) of this window and
 * runs the chosen entry by clicking it. Rejects when the menu cannot be made or shown; the
 * menu and its images are released in every case. An icon that cannot be drawn is left out.
 */
export async function showNativeMenu(
  container: Element,
  x: number,
  y: number,
  render: IconRenderer = renderIcon,
): Promise<void> {
  const found: Collected = { targets: [], icons: [] };
  const items = collect(container, found);
  const made: number[] = [];
  try {
    await Promise.all(
      found.icons.map(async ({ item, from }) => {
        const pixels = await render(from).catch(() => null);
        if (pixels === null) return;
        const rid = await newImage(pixels, ICON_SIZE, ICON_SIZE).catch(() => null);
        if (rid === null) return;
        made.push(rid);
        item.icon = rid;
      }),
    );
    const menu = await newMenu(items);
    made.push(menu);
    const chosen = await popupMenuResource(menu, x, y);
    if (chosen !== null) found.targets[Number(chosen)]?.click();
  } finally {
    await Promise.allSettled(made.map((rid) => closeResource(rid)));
  }
}
