// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { floorBreaches, importCycles } from "./importCycles";

let folder: string | null = null;

function tree(files: Record<string, string>): string {
  folder = mkdtempSync(join(tmpdir(), "import-cycles-"));
  for (const [name, code] of Object.entries(files)) {
    mkdirSync(join(folder, name, ".."), { recursive: true });
    writeFileSync(join(folder, name), code);
  }
  return folder;
}

afterEach(() => {
  if (folder !== null) rmSync(folder, { recursive: true, force: true });
  folder = null;
});

describe("importCycles", () => {
  it.each([
    ["a type-only import", 'import type { B } from "./b";\nexport type A = B;'],
    ["a re-export", 'export { b } from "./b";'],
    ["a dynamic import", 'export const load = () => import("./b");'],
    ["an import type expression", 'export type A = import("./b").B;'],
  ])("finds a cycle closed by %s", (_, code) => {
    const root = tree({
      "a.ts": code,
      "b.ts": 'import { c } from "./deep/c";\nexport const b = c;\nexport type B = number;',
      "deep/c.tsx": 'import { a } from "../a";\nexport const c = a;',
    });
    expect(importCycles(root)).toEqual([["a.ts", "b.ts", "deep/c.tsx"]]);
  });

  it("ignores packages, assets and tests", () => {
    const root = tree({
      "a.ts": 'import "react";\nimport icon from "./icon.png?inline";\nexport const a = icon;',
      "a.test.ts": 'import { a } from "./a";',
      "icon.png": "",
    });
    expect(importCycles(root)).toEqual([]);
  });

  it("finds none in the page's sources", () => {
    expect(importCycles(join(import.meta.dirname, "..", "src"))).toEqual([]);
  });
});

// Lowest first: the model, the hooks over it, the views over both.
const PAGE_FLOORS = [["actions", "appearance", "editor", "host", "menus"], ["hooks"], ["components"]];

describe("floorBreaches", () => {
  it("finds a type-only import up a floor and lets imports down and across pass", () => {
    const root = tree({
      "model/a.ts": 'import type { V } from "../views/v";\nimport { b } from "./b";\nexport type A = V;',
      "model/b.ts": "export const b = 1;",
      "views/v.tsx": 'import { b } from "../model/b";\nexport type V = typeof b;',
      "loose/c.ts": 'import type { V } from "../views/v";',
    });
    expect(floorBreaches(root, [["model"], ["views"]])).toEqual(["model/a.ts -> views/v.tsx"]);
  });

  it("finds none in the page's sources", () => {
    expect(floorBreaches(join(import.meta.dirname, "..", "src"), PAGE_FLOORS)).toEqual([]);
  });
});
