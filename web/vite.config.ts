import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const packageJson = JSON.parse(
  readFileSync(new URL("./package.json", import.meta.url), "utf8"),
) as { version: string };

const CODEMIRROR_CORE =
  /node_modules[\\/](@codemirror[\\/](state|view|language|commands|search|lint)|@lezer[\\/](common|highlight|lr)|style-mod|crelt)[\\/]/;
const EDITOR_PACKAGE =
  /node_modules[\\/](?!@codemirror[\\/](lang-|legacy-modes)|@lezer[\\/](?!common|highlight|lr)|@codemirror[\\/]language-data)/;

// The editor's chunks load by a dynamic import, so that the page's shell need not wait
// for them; the page still names them as module preloads, fetched from its first moment,
// and keeps the editor package's stylesheet before its own.
function editorPreloads(): Plugin {
  return {
    name: "quorvane-editor-preloads",
    enforce: "post",
    transformIndexHtml: {
      order: "post",
      handler(html, context) {
        const bundle = context.bundle;
        if (bundle === undefined) return html;
        const entry = Object.values(bundle).find((c) => c.type === "chunk" && c.isEntry);
        if (entry === undefined || entry.type !== "chunk") return html;
        const named = new Set<string>();
        const visit = (file: string) => {
          const chunk = bundle[file];
          if (chunk === undefined || chunk.type !== "chunk" || named.has(file)) return;
          named.add(file);
          chunk.imports.forEach(visit);
        };
        entry.imports.forEach(visit);
        const already = new Set([...named, entry.fileName]);
        for (const file of entry.dynamicImports) {
          const chunk = bundle[file];
          if (chunk?.type === "chunk" && chunk.name === "DocumentEditor") visit(file);
        }
        const links = [...named]
          .filter((file) => !already.has(file))
          .map((file) => `<link rel="modulepreload" crossorigin href="/${file}">`);
        const sheets = [...html.matchAll(/<link rel="stylesheet"[^>]*>/g)].map((m) => m[0]);
        const ordered = [...sheets].sort(
          (a, b) => Number(!a.includes("/assets/style-")) - Number(!b.includes("/assets/style-")),
        );
        let out = html;
        for (const sheet of sheets) {
          const at = out.indexOf(sheet);
          const from = out.slice(0, at).trimEnd().length;
          out = out.slice(0, from) + out.slice(at + sheet.length);
        }
        return out.replace(/\s*<\/head>/, ["", ...links, ...ordered].join("\n    ") + "\n  </head>");
      },
    },
  };
}

// A worker has no document: the packages that decode character references through one
// in a page use their own table there, as they are written to.
function workerEntities(): Plugin {
  const table = fileURLToPath(
    new URL("./node_modules/decode-named-character-reference/index.js", import.meta.url),
  );
  return {
    name: "quorvane-worker-entities",
    enforce: "pre",
    resolveId: (source) => (source === "decode-named-character-reference" ? table : null),
  };
}

// The editor package's parser and serialiser find the node or mark type of each node
// they meet in a list of the schema's types that they build anew for every node: one
// object and one array per node, the most of the time and garbage of reading a large
// file. The schema stays the same for a state's life, so each state builds it once.
function cachedSchemaTypes(): Plugin {
  const file = /node_modules[\\/]@milkdown[\\/]transformer[\\/]lib[\\/]index\.js$/;
  const lookup = /(\t+)this\.#matchTarget = \(node\) => \{\n\t+const result = Object\.values\(\{\n\t+\.\.\.this\.schema\.nodes,\n\t+\.\.\.this\.schema\.marks\n\t+\}\)\.find\(/g;
  return {
    name: "quorvane-cached-schema-types",
    transform(code, id) {
      if (!file.test(id)) return null;
      let found = 0;
      const out = code.replace(lookup, (_whole, indent: string) => {
        found++;
        return `${indent}let types;\n${indent}this.#matchTarget = (node) => {\n${indent}\tconst result = (types ??= Object.values({ ...this.schema.nodes, ...this.schema.marks })).find(`;
      });
      if (found !== 2) throw new Error(`@milkdown/transformer: ${found} type lookups found where 2 were expected`);
      return { code: out, map: null };
    },
  };
}

export default defineConfig({
  plugins: [editorPreloads(), cachedSchemaTypes()],
  worker: { plugins: () => [workerEntities()] },
  define: {
    // The one version number, also CMake's project version.
    __QUORVANE_VERSION__: JSON.stringify(packageJson.version),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The polyfill would be an inline script, which the page's policy forbids.
    modulePreload: { polyfill: false },
    // The icon must stay a file under /assets/; other small assets follow Vite's default.
    assetsInlineLimit: (filePath) =>
      filePath.endsWith(".png") ? false : undefined,
    rolldownOptions: {
      input: { main: fileURLToPath(new URL("./index.html", import.meta.url)) },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
        // The editor package and the libraries under it load as chunks of their own,
        // preloaded by the page; the package's styles then come before the page's own.
        codeSplitting: {
          groups: [
            // React draws the page's shell; the editor's libraries below load beside it.
            { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/, priority: 50 },
            // The editor package's stylesheet is a link of the page, before the page's own.
            { name: "style", test: /node_modules[\\/].*\.css$/, priority: 45 },
            { name: "w3c-keyname", test: /node_modules[\\/]w3c-keyname[\\/]/, priority: 40 },
            { name: "prosemirror", test: /node_modules[\\/]prosemirror-/, priority: 30 },
            { name: "codemirror-autocomplete", test: /node_modules[\\/]@codemirror[\\/]autocomplete[\\/]/, priority: 25 },
            { name: "codemirror", test: CODEMIRROR_CORE, priority: 20 },
            // Language data stays in chunks that load when a code block needs them.
            { name: "editor-package", test: EDITOR_PACKAGE, priority: 10 },
          ],
        },
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.ts"],
    // Time is faked where it matters; this only covers a loaded 2-core machine.
    testTimeout: 30_000,
  },
});
