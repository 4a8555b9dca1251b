import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeAppearance } from "../appearance/normalizeAppearance";
import {
  nativeBridge,
  PREVIEW_APPEARANCE_KEY,
  PREVIEW_SPELLING_MESSAGE,
} from "./bridge";
import { bridgeCommandTable } from "./commandTable";
import { FakeShellHost } from "./fakeShellHost";
import { setShellHost } from "./shell";

type AnyMember = (...args: unknown[]) => Promise<unknown>;
const member = (name: string) =>
  (nativeBridge as unknown as Record<string, AnyMember>)[name]!;

afterEach(() => {
  setShellHost(null);
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("nativeBridge in the host", () => {
  let host: FakeShellHost;
  beforeEach(() => {
    host = new FakeShellHost("quorvane-3");
    setShellHost(host);
  });

  it("has exactly one member per command of the table", () => {
    expect(Object.keys(nativeBridge)).toEqual(
      bridgeCommandTable.map((row) => row.member),
    );
    expect(new Set(bridgeCommandTable.map((row) => row.command)).size).toBe(41);
  });

  it.each(bridgeCommandTable.filter((row) => row.member !== "checkpoint"))(
    "$member sends $command with its keys in order",
    async ({ member: name, command, keys }) => {
      const values = keys.map((key) => ({ sentinel: key }));
      await member(name)(...values);
      expect(host.invokes).toHaveLength(1);
      const sent = host.invokes[0]!;
      expect(sent.command).toBe(command);
      expect(Object.keys(sent.args as object)).toEqual(keys);
      // Values pass by reference, unconverted.
      keys.forEach((key, i) =>
        expect((sent.args as Record<string, unknown>)[key]).toBe(values[i]),
      );
    },
  );

  it("checkpoint passes the caller's object itself as the arguments", async () => {
    const args = { session: { documents: [], activeId: "" }, epoch: 4 };
    await nativeBridge.checkpoint(args);
    expect(host.invokes).toEqual([{ command: "checkpoint_session", args }]);
    expect(host.invokes[0]!.args).toBe(args);
  });

  it("fills the two documented defaults", async () => {
    await nativeBridge.importNotepad();
    const session = { documents: [], activeId: "" };
    await nativeBridge.transfer(null, ["a"], null, session, 2);
    expect(host.invokes.map((i) => i.args)).toEqual([
      { force: false },
      {
        target: null,
        ids: ["a"],
        before: null,
        session,
        epoch: 2,
        position: null,
      },
    ]);
  });

  it("answers with the host's result and rejects with its failure text unchanged", async () => {
    host.answer = async (command) => {
      if (command === "recent_files") return ["/a.md"];
      throw "Finish the operation in the other Quorvane window first.";
    };
    await expect(nativeBridge.recent()).resolves.toEqual(["/a.md"]);
    await expect(nativeBridge.newWindow()).rejects.toBe(
      "Finish the operation in the other Quorvane window first.",
    );
  });

  it("leaves local storage alone for the appearance", async () => {
    host.answer = async () => ({ zoom: 130 });
    await expect(nativeBridge.saveAppearance({ zoom: 130 })).resolves.toEqual({
      zoom: 130,
    });
    await expect(nativeBridge.appearance()).resolves.toEqual({ zoom: 130 });
    expect(localStorage.getItem(PREVIEW_APPEARANCE_KEY)).toBeNull();
  });
});

describe("nativeBridge in preview mode", () => {
  const local = new Set([
    "spellingLanguages",
    "restore",
    "checkpoint",
    "windows",
    "recent",
    "searchSettings",
    "saveSearchSettings",
    "appearance",
    "saveAppearance",
  ]);

  it("answers the local members without a host", async () => {
    const session = { documents: [], activeId: "" };
    await expect(nativeBridge.restore()).resolves.toEqual({
      session: null,
      epoch: 0,
    });
    await expect(
      nativeBridge.checkpoint({ session, epoch: 1 }),
    ).resolves.toBeUndefined();
    await expect(nativeBridge.windows()).resolves.toEqual([
      { label: "preview", number: 1, tabs: [], activeId: "" },
    ]);
    await expect(nativeBridge.recent()).resolves.toEqual([]);
    await expect(nativeBridge.searchSettings()).resolves.toBeNull();
    await expect(
      nativeBridge.saveSearchSettings({ caseSensitive: true }),
    ).resolves.toBeUndefined();
    // Nothing was kept: a later read still answers nothing.
    await expect(nativeBridge.searchSettings()).resolves.toBeNull();
    await expect(nativeBridge.restore()).resolves.toEqual({
      session: null,
      epoch: 0,
    });
  });

  it("refuses spelling with a script error carrying the preview text", async () => {
    const error = await nativeBridge
      .spellingLanguages()
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(String(error)).toBe(`Error: ${PREVIEW_SPELLING_MESSAGE}`);
  });

  it.each(bridgeCommandTable.filter((row) => !local.has(row.member)))(
    "$member rejects with the missing bridge's script error",
    async ({ member: name, keys }) => {
      await expect(
        member(name)(...keys.map(() => null)),
      ).rejects.toBeInstanceOf(TypeError);
    },
  );

  it("gives the defaults when nothing or something unreadable is stored", async () => {
    const defaults = normalizeAppearance(undefined);
    await expect(nativeBridge.appearance()).resolves.toEqual(defaults);
    for (const stored of ["{not json", "42", '"dark"', "null"]) {
      localStorage.setItem(PREVIEW_APPEARANCE_KEY, stored);
      await expect(nativeBridge.appearance()).resolves.toEqual(defaults);
    }
  });

  it("normalises what it reads back", async () => {
    localStorage.setItem(
      PREVIEW_APPEARANCE_KEY,
      JSON.stringify({ zoom: 1000, theme: "dark" }),
    );
    const read = await nativeBridge.appearance();
    expect(read).toMatchObject({
      zoom: 300,
      theme: "dark",
      fontFamily: "Segoe UI",
    });
  });

  it("merges a patch over the stored record, stores it whole and answers it", async () => {
    localStorage.setItem(PREVIEW_APPEARANCE_KEY, "{corrupt");
    const saved = await nativeBridge.saveAppearance({
      theme: "dark",
      zoom: 149.5,
    });
    const expected = normalizeAppearance({ theme: "dark", zoom: 150 });
    expect(saved).toEqual(expected);
    expect(JSON.parse(localStorage.getItem(PREVIEW_APPEARANCE_KEY)!)).toEqual(
      expected,
    );

    const next = await nativeBridge.saveAppearance({ fontSize: 20 });
    expect(next).toMatchObject({ theme: "dark", zoom: 150, fontSize: 20 });
    await expect(nativeBridge.appearance()).resolves.toEqual(next);
  });

  it("stores the normalised current record for an empty patch", async () => {
    localStorage.setItem(
      PREVIEW_APPEARANCE_KEY,
      JSON.stringify({ zoom: 20, stray: 1 }),
    );
    const saved = await nativeBridge.saveAppearance({});
    expect(saved).toEqual(normalizeAppearance({ zoom: 50 }));
    expect(JSON.parse(localStorage.getItem(PREVIEW_APPEARANCE_KEY)!)).toEqual(
      saved,
    );
  });

  it("rejects a save whose storage write fails", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    await expect(nativeBridge.saveAppearance({ zoom: 110 })).rejects.toThrow(
      "full",
    );
  });

  it("gives the defaults when storage cannot be read", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    await expect(nativeBridge.appearance()).resolves.toEqual(
      normalizeAppearance(null),
    );
  });
});
