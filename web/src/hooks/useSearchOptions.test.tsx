import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SEARCH_OPTIONS } from "../editor/search/searchOptions";
import { render, type Rendered } from "../editor/fixtures/render";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import { useSearchOptions, type SearchOptionsHolder } from "./useSearchOptions";

let host: FakeShellHost;
let rendered: Rendered | undefined;
let holder: SearchOptionsHolder;
let reports: string[];

function Harness() {
  holder = useSearchOptions((message) => reports.push(message));
  return null;
}

beforeEach(() => {
  vi.useFakeTimers();
  host = new FakeShellHost();
  setShellHost(host);
  reports = [];
});

afterEach(() => {
  rendered?.unmount();
  setShellHost(null);
  vi.useRealTimers();
});

async function mount() {
  rendered = render(<Harness />);
  await act(() => vi.advanceTimersByTimeAsync(0));
}

const saves = () =>
  host.invokes.filter((call) => call.command === "save_search_settings").map((call) => call.args);

describe("useSearchOptions", () => {
  it("normalises the stored record and writes a burst of changes once, whole, 180 ms after the last", async () => {
    host.answer = async (command) =>
      command === "load_search_settings" ? { query: "x", wrap: "no", extra: 1 } : null;
    await mount();
    expect(holder.search).toEqual({ ...DEFAULT_SEARCH_OPTIONS, query: "x" });

    for (const query of ["a", "ab", "abc"]) {
      act(() => holder.changeSearch({ ...holder.search, query }));
      await act(() => vi.advanceTimersByTimeAsync(100));
    }
    expect(saves()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(80));
    expect(saves()).toEqual([{ settings: { ...DEFAULT_SEARCH_OPTIONS, query: "abc" } }]);
  });

  it("writes at the latest one second into a burst", async () => {
    await mount();
    for (let step = 1; step <= 8; step++) {
      act(() => holder.changeSearch({ ...holder.search, query: String(step) }));
      await act(() => vi.advanceTimersByTimeAsync(150));
    }
    // Changes at 0…1050 ms: the forced write at 1000 ms took the seventh.
    expect(saves()).toEqual([{ settings: { ...DEFAULT_SEARCH_OPTIONS, query: "7" } }]);
  });

  it("reports a failed load and a failed write with their texts", async () => {
    host.answer = async (command) => {
      throw command === "load_search_settings" ? "store locked" : "disk full";
    };
    await mount();
    expect(holder.search).toEqual(DEFAULT_SEARCH_OPTIONS);
    act(() => holder.changeSearch({ ...holder.search, wholeWord: true }));
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(reports).toEqual([
      "Search options could not be restored: store locked",
      "Search options could not be remembered: disk full",
    ]);
  });
});
