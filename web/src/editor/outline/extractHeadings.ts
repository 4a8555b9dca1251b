import type { Node } from "@milkdown/kit/prose/model";

export interface HeadingRun {
  text: string;
  bold: boolean;
  italic: boolean;
  strike: boolean;
  code: boolean;
}

export interface OutlineHeading {
  runs: HeadingRun[];
  /** Trimmed; "Untitled heading" when empty. */
  text: string;
  level: number;
  /** How many earlier headings of a lower level enclose this one. */
  depth: number;
  position: number;
}

function runsOf(heading: Node): HeadingRun[] {
  const runs: HeadingRun[] = [];
  heading.descendants((node) => {
    if (!node.isText) return true;
    const has = (name: string) => node.marks.some((mark) => mark.type.name === name);
    runs.push({
      text: node.text ?? "",
      bold: has("strong"),
      italic: has("emphasis"),
      strike: has("strike_through"),
      code: has("inlineCode"),
    });
    return false;
  });
  return runs;
}

/** Every heading of the document in order, nested ones (quotes, lists, cells) too. */
export function extractHeadings(doc: Node): OutlineHeading[] {
  const headings: OutlineHeading[] = [];
  const levels: number[] = [];
  doc.descendants((node, position) => {
    if (node.type.name !== "heading") return true;
    const level = Number(node.attrs.level);
    while (levels.length > 0 && (levels.at(-1) ?? 0) >= level) levels.pop();
    headings.push({
      runs: runsOf(node),
      text: node.textContent.trim() || "Untitled heading",
      level,
      depth: levels.length,
      position,
    });
    levels.push(level);
    return false;
  });
  return headings;
}
