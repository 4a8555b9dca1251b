import { afterEach, describe, expect, it } from "vitest";
import type { FormattingState } from "./formattingState";
import {
  closeFixture,
  openFixture,
  type Fixture,
} from "./testing/sessionFixture";

let fixture: Fixture | undefined;
afterEach(async () => {
  await closeFixture(fixture);
  fixture = undefined;
});

describe("formattingState", () => {
  it.each<[string, Partial<FormattingState>]>([
    ["## He‸ading\n", { heading: 2, bold: false, code: false }],
    ["# ⟦Title\n\npara⟧\n", { heading: -1 }],
    ["⟦a\n\nb⟧\n", { heading: 0 }],
    ["**bo‸ld** *it*\n", { bold: true, italic: false }],
    ["⟦plain **bold**⟧\n", { bold: true }],
    ["~~gone‸~~ [l](https://x.io)\n", { strike: true, link: false }],
    ["[li‸nk](https://x.io)\n", { link: true }],
    ["* it‸em\n", { list: true, ordered: false }],
    ["1. it‸em\n", { list: false, ordered: true }],
    ["```\nco‸de\n```\n", { code: true, heading: 0 }],
  ])("%j", async (markdown, expected) => {
    fixture = await openFixture(markdown);
    expect(fixture.session.formatting()).toMatchObject(expected);
  });
});
