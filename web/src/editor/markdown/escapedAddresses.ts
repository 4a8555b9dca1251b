// GFM's reader finds bare addresses in the text after escapes and references are
// decoded, so "https\://example.com", which is how plain text with an address is
// written, would read back as a link. Other GFM readers take an escape or reference
// inside the address for a break in it; here too, a link found in text whose address
// is not spelt out in the source is text again.

import type { Link, Nodes, Parents, Root, Text } from "mdast";

/** What of a bare address must stand in the source as it is: scheme and host. */
function spelt(text: string): string {
  return /^(?:https?:\/\/|www\.)[^/?#]*/i.exec(text)?.[0] ?? text;
}

const foundInText = (node: Nodes): node is Link =>
  node.type === "link" &&
  node.position === undefined &&
  node.children.length === 1 &&
  node.children[0]!.type === "text";

function mend(parent: Parents, source: string): void {
  const children = parent.children as Nodes[];
  for (const child of children) if ("children" in child) mend(child, source);
  if (!children.some(foundInText)) return;
  const mended: Nodes[] = [];
  for (let i = 0; i < children.length; ) {
    const node = children[i]!;
    if (node.position !== undefined || !children.slice(i).some(foundInText)) {
      mended.push(node);
      i++;
      continue;
    }
    // A run without positions is what the finder made of one text node; its source
    // lies between the positioned neighbours.
    let j = i;
    while (j < children.length && children[j]!.position === undefined) j++;
    const from = children[i - 1]?.position?.end.offset ?? parent.position?.start.offset ?? 0;
    const to = children[j]?.position?.start.offset ?? parent.position?.end.offset ?? source.length;
    const written = source.slice(from, to);
    for (const piece of children.slice(i, j)) {
      const address = foundInText(piece) ? (piece.children[0] as Text).value : null;
      const asText = address !== null && !written.includes(spelt(address));
      const last = mended.at(-1);
      const value = asText ? address : piece.type === "text" ? piece.value : null;
      if (value !== null && last?.type === "text" && last.position === undefined)
        last.value += value;
      else mended.push(asText ? { type: "text", value: address } : piece);
    }
    i = j;
  }
  parent.children = mended as never;
}

/** Turns back into text the links found in text where the source breaks the address. */
export function keepEscapedAddresses(tree: Root, source: string): void {
  mend(tree, source);
}
