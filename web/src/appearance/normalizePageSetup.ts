import { firstCodePoints, isPlainObject } from "./text";

export type Paper = "Letter" | "A4" | "Legal";
export type Orientation = "portrait" | "landscape";

export interface PageSetup {
  paper: Paper;
  orientation: Orientation;
  left: number;
  right: number;
  top: number;
  bottom: number;
  header: string;
  footer: string;
}

const PAPERS: readonly string[] = ["Letter", "A4", "Legal"];
const ORIENTATIONS: readonly string[] = ["portrait", "landscape"];
const MARGINS = ["left", "right", "top", "bottom"] as const;

function validMargin(value: unknown): boolean {
  return (
    typeof value === "number" &&
    Number.isFinite(value) &&
    value >= 0 &&
    value <= 75
  );
}

function cut(value: unknown): string {
  return typeof value === "string" ? firstCodePoints(value, 120) : "";
}

/** One bad field drops the whole setup; other fields the value carries are kept. */
export function normalizePageSetup(value: unknown): PageSetup | null {
  if (!isPlainObject(value)) return null;
  if (typeof value.paper !== "string" || !PAPERS.includes(value.paper))
    return null;
  if (
    typeof value.orientation !== "string" ||
    !ORIENTATIONS.includes(value.orientation)
  ) {
    return null;
  }
  if (!MARGINS.every((margin) => validMargin(value[margin]))) return null;
  return {
    ...value,
    header: cut(value.header),
    footer: cut(value.footer),
  } as unknown as PageSetup;
}
