import { defineConfig } from "vitest/config";
import base from "../vite.config";

// The on-demand fidelity check over a folder of Markdown files (bench/unseenFiles.test.ts).
export default defineConfig({
  ...base,
  test: { ...base.test, include: ["bench/unseenFiles.test.ts"], testTimeout: 3_600_000 },
});
