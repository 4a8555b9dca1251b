export const PRODUCT_NAME = "Quorvane";

/** "● " while modified, the name, then " — Quorvane". */
export function windowTitle(name: string, modified: boolean): string {
  return `${modified ? "\u25cf " : ""}${name} \u2014 ${PRODUCT_NAME}`;
}
