import { defineConfig } from "vitest/config";

// The built page in Chromium; run after `npm run build`.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/e2e/**/*.test.ts"],
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
