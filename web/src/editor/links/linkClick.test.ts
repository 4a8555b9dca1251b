import { describe, expect, it, vi } from "vitest";
import {
  followLink,
  INVALID_SECTION_MESSAGE,
  OPEN_FAILED_MESSAGE,
  RELATIVE_LINK_MESSAGE,
} from "./linkClick";

function context(openResult: Promise<void> = Promise.resolve()) {
  const heading = { scrollIntoView: vi.fn() };
  const ctx = {
    alert: vi.fn(),
    open: vi.fn((_address: string) => openResult),
    section: vi.fn((id: string) =>
      id === "über uns" ? (heading as unknown as Element) : null,
    ),
  };
  return { ctx, heading };
}

describe("followLink", () => {
  it.each([
    "https://example.com/x",
    "HTTP://example.com",
    "mailto:ann@example.com",
    "tel:+15550100",
    "//example.com/a",
  ])("opens %j outside the page", async (href) => {
    const { ctx } = context();
    await followLink(href, ctx);
    expect(ctx.open).toHaveBeenCalledTimes(1);
    expect(ctx.open.mock.calls[0]?.[0]).toMatch(/^(https?|mailto|tel):/i);
    expect(ctx.alert).not.toHaveBeenCalled();
  });

  it("reaches the heading whose id is the decoded section", async () => {
    const { ctx, heading } = context();
    await followLink("#%C3%BCber%20uns", ctx);
    expect(ctx.section).toHaveBeenCalledWith("über uns");
    expect(heading.scrollIntoView).toHaveBeenCalledWith({ block: "start" });
    await followLink("#missing", ctx);
    expect(ctx.alert).not.toHaveBeenCalled();
  });

  it.each([
    ["#%E0%A4%A", INVALID_SECTION_MESSAGE],
    ["notes.md", RELATIVE_LINK_MESSAGE],
    ["example.com", RELATIVE_LINK_MESSAGE],
    ["docs/notes.md", RELATIVE_LINK_MESSAGE],
    ["ann@example.com", RELATIVE_LINK_MESSAGE],
  ])("%j alerts %j and opens nothing", async (href, message) => {
    const { ctx } = context();
    await followLink(href, ctx);
    expect(ctx.alert).toHaveBeenCalledWith(message);
    expect(ctx.open).not.toHaveBeenCalled();
  });

  it.each(["", "ftp://example.com", "java script:x"])(
    "does nothing for the unacceptable %j",
    async (href) => {
      const { ctx } = context();
      await followLink(href, ctx);
      expect(ctx.alert).not.toHaveBeenCalled();
      expect(ctx.open).not.toHaveBeenCalled();
    },
  );

  it("alerts when the default application cannot be reached", async () => {
    const { ctx } = context(Promise.reject(new Error("no handler")));
    await followLink("https://example.com", ctx);
    expect(ctx.alert).toHaveBeenCalledWith(OPEN_FAILED_MESSAGE);
  });
});
