// @vitest-environment node
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { BUILT_IN_VERSION } from "./version";

describe("version", () => {
  it("is package.json's, which matches the host's CMake project version", () => {
    const pkg = JSON.parse(
      readFileSync(new URL("../package.json", import.meta.url), "utf8"),
    );
    const cmake = readFileSync(
      new URL("../../CMakeLists.txt", import.meta.url),
      "utf8",
    );
    const project = /project\(\s*quorvane\s+VERSION\s+([0-9.]+)/.exec(cmake);
    expect(BUILT_IN_VERSION).toBe(pkg.version);
    expect(project?.[1]).toBe(pkg.version);
  });
});
