// Builds the editor harness page once per run into a temporary folder.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

let built: Promise<string> | undefined;
let folder: string | undefined;

/** `readable` keeps names unminified, for profiling. */
export function buildEditorHarness({ readable = false } = {}): Promise<string> {
  built ??= (async () => {
    const outDir = mkdtempSync(join(tmpdir(), "quorvane-editor-harness-"));
    folder = outDir;
    await build({
      configFile: fileURLToPath(
        new URL("../../../vite.config.ts", import.meta.url),
      ),
      root: fileURLToPath(new URL("./harness", import.meta.url)),
      logLevel: "warn",
      build: {
        outDir,
        emptyOutDir: true,
        minify: !readable,
        rolldownOptions: {
          input: fileURLToPath(
            new URL("./harness/index.html", import.meta.url),
          ),
        },
      },
    });
    return outDir;
  })();
  return built;
}

/** Deletes the built page; the next build makes a new one. */
export function removeEditorHarness(): void {
  if (folder !== undefined) rmSync(folder, { recursive: true, force: true });
  folder = undefined;
  built = undefined;
}
