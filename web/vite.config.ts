import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

const packageJson = JSON.parse(
  readFileSync(new URL("./package.json", import.meta.url), "utf8"),
) as { version: string };

const CODEMIRROR_CORE =
  /node_modules[\\/](@codemirror[\\/](state|view|language|commands|search|lint)|@lezer[\\/](common|highlight|lr)|style-mod|crelt)[\\/]/;
const EDITOR_PACKAGE =
  /node_modules[\\/](?!@codemirror[\\/](lang-|legacy-modes)|@lezer[\\/](?!common|highlight|lr)|@codemirror[\\/]language-data)/;

export default defineConfig({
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
            { name: "w3c-keyname", test: /node_modules[\\/]w3c-keyname[\\/]/, priority: 40 },
            { name: "prosemirror", test: /node_modules[\\/]prosemirror-/, priority: 30 },
            { name: "codemirror-autocomplete", test: /node_modules[\\/]@codemirror[\\/]autocomplete[\\/]/, priority: 25 },
            { name: "codemirror", test: CODEMIRROR_CORE, priority: 20 },
            // Language data stays in chunks that load when a code block needs them.
            { name: "style", test: EDITOR_PACKAGE, priority: 10 },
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
