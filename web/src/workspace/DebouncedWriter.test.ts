import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DebouncedWriter } from "./DebouncedWriter";

interface Setup {
  writer: DebouncedWriter<number>;
  written: { value: number; at: number }[];
  failures: unknown[];
  value: { current: number };
}

function setup(write?: (value: number) => Promise<void>): Setup {
  const written: Setup["written"] = [];
  const failures: unknown[] = [];
  const value = { current: 0 };
  const writer = new DebouncedWriter<number>(
    write ??
      (async (v) => {
        written.push({ value: v, at: Date.now() });
      }),
    () => value.current,
    (failure) => failures.push(failure),
  );
  return { writer, written, failures, value };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("DebouncedWriter", () => {
  it("writes a burst once, 180 ms after its last change, with the value of that moment", async () => {
    const { writer, written, value } = setup();
    for (let i = 1; i <= 10; i++) {
      value.current = i;
      writer.schedule();
      await vi.advanceTimersByTimeAsync(10);
    }
    // The last change came at 90 ms.
    await vi.advanceTimersByTimeAsync(169);
    expect(written).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(written).toEqual([{ value: 10, at: 270 }]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(written).toHaveLength(1);
  });

  it("writes at least once a second while changes keep coming", async () => {
    const { writer, written, value } = setup();
    for (let t = 0; t < 3000; t += 100) {
      value.current = t;
      writer.schedule();
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(180);
    const times = written.map((w) => w.at);
    expect(times.slice(0, 3)).toEqual([1000, 2000, 3000]);
    expect(written.at(-1)?.value).toBe(2900);
    for (let i = 1; i < times.length; i++)
      expect(times[i]! - times[i - 1]!).toBeLessThanOrEqual(1000);
  });

  it("flushes at once, stopping the pending timers", async () => {
    const { writer, written, value } = setup();
    value.current = 7;
    writer.schedule();
    await writer.flush();
    expect(written).toEqual([{ value: 7, at: 0 }]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(written).toHaveLength(1);
  });

  it("never overlaps writes; each sends the value read when its flush began", async () => {
    const started: number[] = [];
    const finish: (() => void)[] = [];
    const { writer, value } = setup(
      (v) =>
        new Promise<void>((resolve) => {
          started.push(v);
          finish.push(resolve);
        }),
    );
    value.current = 1;
    const first = writer.flush();
    value.current = 2;
    const second = writer.flush();
    value.current = 3;
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toEqual([1]);
    finish[0]!();
    await first;
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toEqual([1, 2]);
    finish[1]!();
    await second;
  });

  it("reports a failed timed write, goes on after it, and hands a flush its own failure", async () => {
    let fail = true;
    const written: number[] = [];
    const { writer, failures, value } = setup(async (v) => {
      if (fail) throw "disk full";
      written.push(v);
    });
    value.current = 1;
    writer.schedule();
    await vi.advanceTimersByTimeAsync(180);
    expect(failures).toEqual(["disk full"]);
    await expect(writer.flush()).rejects.toBe("disk full");
    expect(failures).toHaveLength(1);
    fail = false;
    value.current = 2;
    writer.schedule();
    await vi.advanceTimersByTimeAsync(180);
    expect(written).toEqual([2]);
  });

  it("cancel stops the timers without writing", async () => {
    const { writer, written } = setup();
    writer.schedule();
    writer.cancel();
    await vi.advanceTimersByTimeAsync(2000);
    expect(written).toEqual([]);
  });
});
