// Collects what must never happen on the page: policy violations, page errors and
// console errors. A test calls `expectNone` (the shared hooks do it after every test).
import type { Page } from "playwright-core";
import { expect } from "vitest";

export interface ProblemWatch {
  readonly problems: string[];
  expectNone(): void;
}

export async function watchProblems(page: Page): Promise<ProblemWatch> {
  const problems: string[] = [];
  page.on("pageerror", (error) =>
    problems.push(`page error: ${error.message}`),
  );
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  await page.exposeFunction("__quorvaneReportViolation", (text: string) =>
    problems.push(`policy violation: ${text}`),
  );
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      const report = (
        window as unknown as { __quorvaneReportViolation: (t: string) => void }
      ).__quorvaneReportViolation;
      report(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  return {
    problems,
    expectNone: () => expect(problems).toEqual([]),
  };
}
