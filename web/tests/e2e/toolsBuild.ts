// Builds the editor-tools test page into a temporary folder.
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

export async function buildToolsPage(): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), "quorvane-tools-"));
  await build({
    root: fileURLToPath(new URL("./tools", import.meta.url)),
    configFile: false,
    logLevel: "error",
    base: "/",
    build: {
      outDir,
      emptyOutDir: true,
      // The polyfill would be an inline script, which the page's policy forbids.
      modulePreload: { polyfill: false },
    },
  });
  return outDir;
}
