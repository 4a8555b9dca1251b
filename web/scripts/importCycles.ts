// Import cycles among the page's modules, and imports that run up its floors.
// Type-only imports count: a cycle through them still means two modules cannot be
// understood or moved apart.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { parseAst } from "rolldown/parseAst";

const SOURCE = /\.tsx?$/;
const TEST = /\.test\.tsx?$/;
const CANDIDATES = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return SOURCE.test(entry.name) && !TEST.test(entry.name) && !entry.name.endsWith(".d.ts") ? [path] : [];
  });
}

/** Every module specifier in the file: imports, re-exports, `import()` and `import("…")` types. */
export function specifiers(code: string, path: string): string[] {
  const found: string[] = [];
  const visit = (node: unknown): void => {
    if (Array.isArray(node)) return node.forEach(visit);
    if (typeof node !== "object" || node === null) return;
    const record = node as Record<string, unknown>;
    const type = record.type;
    if (
      type === "ImportDeclaration" ||
      type === "ExportAllDeclaration" ||
      type === "ExportNamedDeclaration" ||
      type === "ImportExpression"
    ) {
      const source = record.source as { type?: string; value?: unknown } | null;
      if (source && typeof source.value === "string") found.push(source.value);
    }
    if (type === "TSImportType") {
      const argument = (record.source ?? record.argument) as { value?: unknown; literal?: { value?: unknown } } | undefined;
      const value = argument?.value ?? argument?.literal?.value;
      if (typeof value === "string") found.push(value);
    }
    for (const [key, value] of Object.entries(record)) if (key !== "parent") visit(value);
  };
  visit(parseAst(code, { lang: path.endsWith(".tsx") ? "tsx" : "ts" }, path).body);
  return found;
}

function moduleGraph(root: string): Map<string, string[]> {
  const files = sourceFiles(resolve(root));
  const known = new Set(files);
  const graph = new Map<string, string[]>();
  for (const file of files) {
    const targets = specifiers(readFileSync(file, "utf8"), file)
      .filter((specifier) => specifier.startsWith("."))
      .map((specifier) => {
        const base = resolve(dirname(file), specifier.replace(/\?.*$/, ""));
        return CANDIDATES.map((ending) => base + ending).find((candidate) => known.has(candidate));
      })
      .filter((target): target is string => target !== undefined);
    graph.set(file, [...new Set(targets)]);
  }
  return graph;
}

/**
 * Imports that run up the floors under `root`: `floors` lists folders lowest first,
 * and a module may take from its own floor and those below. Folders not listed
 * are on no floor. Each breach as "importer -> imported", relative to `root`.
 */
export function floorBreaches(root: string, floors: readonly (readonly string[])[]): string[] {
  const floorOf = (file: string): number =>
    floors.findIndex((folders) => folders.some((folder) => relative(root, file).startsWith(`${folder}/`)));
  const breaches: string[] = [];
  for (const [file, targets] of moduleGraph(root)) {
    const floor = floorOf(file);
    if (floor < 0) continue;
    for (const target of targets)
      if (floorOf(target) > floor) breaches.push(`${relative(root, file)} -> ${relative(root, target)}`);
  }
  return breaches;
}

/** The cycles under `root`, each as its files relative to `root`, in import order. */
export function importCycles(root: string): string[][] {
  const graph = moduleGraph(root);
  const files = [...graph.keys()];
  // Depth-first walk; a module met again while still on the path closes a cycle.
  const cycles: string[][] = [];
  const done = new Set<string>();
  const path: string[] = [];
  const onPath = new Set<string>();
  const walk = (file: string): void => {
    path.push(file);
    onPath.add(file);
    for (const target of graph.get(file) ?? []) {
      if (onPath.has(target)) cycles.push(path.slice(path.indexOf(target)).map((f) => relative(root, f)));
      else if (!done.has(target)) walk(target);
    }
    path.pop();
    onPath.delete(file);
    done.add(file);
  };
  for (const file of files) if (!done.has(file)) walk(file);
  return cycles;
}
