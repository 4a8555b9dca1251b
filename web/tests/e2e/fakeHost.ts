// A scripted stand-in for the host's page internals, installed before any page script runs.
// It records every invocation, answers each command from the test's table, can hold an
// answer open until the test releases it, and delivers events as the host does.
import type { Page } from "playwright-core";

/** One answer: a JSON value, a failure text, or held until released. */
export type Answer = { ok: unknown } | { fail: string } | { hold: true };

export interface FakeHostScript {
  /** This window's label; "main" unless given. */
  label?: string;
  /** Per command: one answer for every call, or a list used call by call (the last repeats). */
  answers?: Record<string, Answer | Answer[]>;
  /** For commands missing from the table; null unless given. */
  fallback?: Answer;
}

export interface RecordedCall {
  index: number;
  command: string;
  args: unknown;
  held: boolean;
}

interface PageControl {
  calls: RecordedCall[];
  release(index: number, answer: { ok: unknown } | { fail: string }): boolean;
  emit(event: string, payload: unknown, target: string | null): void;
  listenerCount(event: string): number;
}

declare global {
  interface Window {
    __QUORVANE_FAKE_HOST__?: PageControl;
  }
}

// Runs inside the page; it may use nothing from this module's scope.
function installInPage(script: FakeHostScript): void {
  const calls: RecordedCall[] = [];
  const waiting = new Map<number, (answer: Answer) => void>();
  const counts = new Map<string, number>();
  const listeners = new Map<
    number,
    { event: string; handler: (e: unknown) => void }
  >();
  let nextId = 1;

  const pick = (command: string): Answer => {
    const entry = script.answers?.[command] ?? script.fallback ?? { ok: null };
    if (!Array.isArray(entry)) return entry;
    const n = counts.get(command) ?? 0;
    counts.set(command, n + 1);
    return entry[Math.min(n, entry.length - 1)] ?? { ok: null };
  };

  const internals = {
    metadata: { currentWindow: { label: script.label ?? "main" } },
    invoke(command: string, args: unknown): Promise<unknown> {
      let copy: unknown;
      try {
        // The real host receives JSON; anything that does not survive that fails here too.
        copy = JSON.parse(JSON.stringify(args === undefined ? {} : args));
      } catch (error) {
        return Promise.reject(String(error));
      }
      const answer = pick(command);
      const call: RecordedCall = {
        index: calls.length,
        command,
        args: copy,
        held: "hold" in answer,
      };
      calls.push(call);
      return new Promise((resolve, reject) => {
        const settle = (a: Answer) => {
          call.held = false;
          if ("fail" in a) reject(a.fail);
          else if ("ok" in a) resolve(JSON.parse(JSON.stringify(a.ok ?? null)));
        };
        if ("hold" in answer) waiting.set(call.index, settle);
        else queueMicrotask(() => settle(answer));
      });
    },
    listen(event: string, handler: (e: unknown) => void): number {
      const id = nextId++;
      listeners.set(id, { event: String(event), handler });
      return id;
    },
    unlisten(id: number): void {
      listeners.delete(id);
    },
    dispatch(message: {
      event: string;
      target: string | null;
      payload: unknown;
    }): void {
      for (const [id, entry] of Array.from(listeners.entries())) {
        if (entry.event !== message.event || !listeners.has(id)) continue;
        entry.handler({
          event: message.event,
          id,
          target: message.target,
          payload: message.payload,
        });
      }
    },
  };

  Object.defineProperty(window, "__KESTI_INTERNALS__", {
    value: Object.freeze(internals),
  });
  window.__QUORVANE_FAKE_HOST__ = {
    calls,
    release(index, answer) {
      const settle = waiting.get(index);
      if (settle === undefined) return false;
      waiting.delete(index);
      settle(answer);
      return true;
    },
    emit(event, payload, target) {
      internals.dispatch({ event, target, payload });
    },
    listenerCount(event) {
      return [...listeners.values()].filter((l) => l.event === event).length;
    },
  };
}

export interface FakeHost {
  calls(command?: string): Promise<RecordedCall[]>;
  /** Waits until `count` calls of the command have arrived; answers them all. */
  waitForCalls(command: string, count?: number): Promise<RecordedCall[]>;
  release(
    call: RecordedCall | number,
    answer: { ok: unknown } | { fail: string },
  ): Promise<void>;
  emit(event: string, payload: unknown, target?: string | null): Promise<void>;
  listenerCount(event: string): Promise<number>;
  /** Waits until the window's import at start has finished and the page is not busy. */
  waitUntilIdle(): Promise<void>;
}

/** Call before `page.goto`: the script then runs ahead of the page's own. */
export async function installFakeHost(
  page: Page,
  script: FakeHostScript = {},
): Promise<FakeHost> {
  await page.addInitScript(installInPage, script);
  const calls = async (command?: string) => {
    const all = await page.evaluate(
      () => window.__QUORVANE_FAKE_HOST__?.calls ?? [],
    );
    return command === undefined
      ? all
      : all.filter((c) => c.command === command);
  };
  return {
    calls,
    async waitForCalls(command, count = 1) {
      await page.waitForFunction(
        ([name, n]) =>
          (window.__QUORVANE_FAKE_HOST__?.calls ?? []).filter(
            (c) => c.command === name,
          ).length >= n,
        [command, count] as const,
      );
      return calls(command);
    },
    async release(call, answer) {
      const index = typeof call === "number" ? call : call.index;
      const released = await page.evaluate(
        ([i, a]) => window.__QUORVANE_FAKE_HOST__!.release(i, a),
        [index, answer] as const,
      );
      if (!released) throw new Error(`call ${index} is not held`);
    },
    async emit(event, payload, target = null) {
      await page.evaluate(
        ([e, p, t]) => window.__QUORVANE_FAKE_HOST__!.emit(e, p, t),
        [event, payload, target] as const,
      );
    },
    async waitUntilIdle() {
      await page.waitForFunction(() => {
        const calls = window.__QUORVANE_FAKE_HOST__?.calls ?? [];
        const finished = calls.some((c) => c.command === "finish_notepad_import" && !c.held);
        const idle = document.querySelector(".quorvane-app")?.getAttribute("aria-busy") === "false";
        return finished && idle;
      });
    },
    listenerCount: (event) =>
      page.evaluate(
        (e) => window.__QUORVANE_FAKE_HOST__!.listenerCount(e),
        event,
      ),
  };
}
