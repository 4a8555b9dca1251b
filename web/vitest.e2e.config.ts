import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// Every file starts its own Chromium, which wants about two cores to itself: on a small
// or busy machine more files at once only make every wait longer.
const files = Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));

// The built page in Chromium; run after `npm run build`. The waits are generous so a
// loaded 2-core machine passes too; a test waits for a state, never for a time.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/e2e/**/*.test.ts"],
    maxWorkers: files,
    fileParallelism: files > 1,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 20_000 } },
  },
});
