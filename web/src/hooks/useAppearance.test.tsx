import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  normalizeAppearance,
  type Appearance,
} from "../appearance/normalizeAppearance";
import { PREVIEW_APPEARANCE_KEY } from "../host/bridge";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import { useAppearance, type AppearanceHolder } from "./useAppearance";

(
  globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }
).IS_REACT_ACT_ENVIRONMENT = true;

interface Held {
  command: string;
  args: unknown;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

/** A host whose save answers wait until the test releases them. */
class HoldingHost extends FakeShellHost {
  readonly held: Held[] = [];
  stored: unknown = {};
  holdSaves = true;
  themeFailure: string | null = null;

  constructor() {
    super("main");
    this.answer = (command, args) => {
      if (command === "load_appearance") return Promise.resolve(this.stored);
      if (command === "plugin:window|set_theme") {
        return this.themeFailure === null
          ? Promise.resolve(null)
          : Promise.reject(this.themeFailure);
      }
      if (command === "save_appearance") {
        if (!this.holdSaves) {
          const { patch } = args as { patch: object };
          this.stored = { ...(this.stored as object), ...patch };
          return Promise.resolve(this.stored);
        }
        return new Promise((resolve, reject) =>
          this.held.push({ command, args, resolve, reject }),
        );
      }
      return Promise.resolve(null);
    };
  }

  commands(name: string): unknown[] {
    return this.invokes.filter((i) => i.command === name).map((i) => i.args);
  }

  sendAppearance(payload: unknown): void {
    this.dispatch({ event: "quorvane-appearance", target: null, payload });
  }
}

let root: Root | undefined;
let holder: AppearanceHolder;
let reports: unknown[];

function Probe({ report }: { report: (failure: unknown) => void }) {
  holder = useAppearance(report);
  return null;
}

async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });
}

async function mount(): Promise<void> {
  const element = document.createElement("div");
  document.body.append(element);
  root = createRoot(element);
  await act(async () =>
    root!.render(<Probe report={(f) => reports.push(f)} />),
  );
  await settle();
}

function current(): Appearance {
  return holder.appearance;
}

beforeEach(() => {
  reports = [];
  localStorage.clear();
});

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  setShellHost(null);
  document.body.innerHTML = "";
  delete document.documentElement.dataset.theme;
  document.documentElement.style.colorScheme = "";
  vi.unstubAllGlobals();
});

describe("useAppearance in the host", () => {
  let host: HoldingHost;
  beforeEach(() => {
    host = new HoldingHost();
    setShellHost(host);
  });

  it("starts from the defaults and applies the normalised stored record", async () => {
    host.stored = { theme: "dark", zoom: 149.5, fontSize: "16", extra: 1 };
    await mount();
    expect(current()).toEqual(
      normalizeAppearance({ theme: "dark", zoom: 150 }),
    );
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(document.documentElement.style.colorScheme).toBe("dark");
    expect(host.commands("plugin:window|set_theme").at(-1)).toEqual({
      label: "main",
      value: "dark",
    });
  });

  it("reports a failed load and keeps the defaults", async () => {
    host.answer = async (command) => {
      if (command === "load_appearance") throw "Stored text at line 1 column 2";
      return null;
    };
    await mount();
    expect(current()).toEqual(normalizeAppearance(undefined));
    expect(reports).toEqual([
      "Preferences could not be restored: Stored text at line 1 column 2",
    ]);
  });

  it("saves one after another, ignores events meanwhile, applies only the last answer", async () => {
    await mount();
    await act(async () => {
      holder.changeAppearance({ zoom: 120 });
      holder.changeAppearance({ theme: "dark" });
    });
    // Both changes show at once, but only the first save has been sent.
    expect(current()).toMatchObject({ zoom: 120, theme: "dark" });
    expect(host.commands("save_appearance")).toEqual([
      { patch: { zoom: 120 } },
    ]);

    act(() => host.sendAppearance({ zoom: 70, fontFamily: "Arial" }));
    expect(current()).toMatchObject({ zoom: 120, fontFamily: "Segoe UI" });

    await act(async () => host.held[0]!.resolve({ zoom: 120 }));
    await settle();
    // A later change is waiting: the first answer would undo the theme.
    expect(current().theme).toBe("dark");
    expect(host.commands("save_appearance")).toEqual([
      { patch: { zoom: 120 } },
      { patch: { theme: "dark" } },
    ]);

    const merged = {
      zoom: 120,
      theme: "dark",
      fontFamily: "Arial",
      lineNumbers: 1,
    };
    await act(async () => host.held[1]!.resolve(merged));
    await settle();
    expect(current()).toEqual(normalizeAppearance(merged));

    // Nothing in flight: another window's change now applies.
    act(() => host.sendAppearance({ theme: "light" }));
    expect(current()).toEqual(normalizeAppearance({ theme: "light" }));
  });

  it("keeps a change whose save fails, reports it, and takes the next stored record", async () => {
    await mount();
    await act(async () => holder.changeAppearance({ wordWrap: false }));
    await act(async () => host.held[0]!.reject("Unknown appearance setting."));
    await settle();
    expect(reports).toEqual([
      "Preferences could not be remembered: Unknown appearance setting.",
    ]);
    expect(current().wordWrap).toBe(false);
    act(() => host.sendAppearance({ wordWrap: true, zoom: 90 }));
    expect(current()).toMatchObject({ wordWrap: true, zoom: 90 });
  });

  it("flushAppearance waits for every queued save and never rejects", async () => {
    await mount();
    await act(async () => {
      holder.changeAppearance({ zoom: 60 });
      holder.changeAppearance({ zoom: 70 });
    });
    let flushed = false;
    const flush = holder.flushAppearance().then(() => (flushed = true));
    await act(async () => host.held[0]!.reject("disk full"));
    await settle();
    expect(flushed).toBe(false);
    await act(async () => host.held[1]!.resolve({ zoom: 70 }));
    await flush;
    expect(flushed).toBe(true);
  });

  it("stops listening when torn down", async () => {
    await mount();
    act(() => root!.unmount());
    root = undefined;
    expect(host.unlistened).toHaveLength(1);
    host.sendAppearance({ theme: "dark" });
    expect(current().theme).toBe("system");
  });

  it("reports a failed window theme with the error's text alone", async () => {
    host.themeFailure = "set_theme not allowed";
    await mount();
    expect(reports).toEqual(["set_theme not allowed"]);
  });
});

describe("theme from the system", () => {
  it("follows the system's colour scheme without saving, the window theme left unset", async () => {
    const listeners: (() => void)[] = [];
    const media = {
      matches: true,
      addEventListener: (_: string, listener: () => void) =>
        listeners.push(listener),
      removeEventListener: vi.fn(),
    };
    vi.stubGlobal("matchMedia", () => media);
    const host = new HoldingHost();
    setShellHost(host);
    await mount();
    expect(document.documentElement.dataset.theme).toBe("dark");
    media.matches = false;
    act(() => listeners.forEach((listener) => listener()));
    expect(document.documentElement.dataset.theme).toBe("light");
    expect(host.commands("save_appearance")).toEqual([]);
    expect(
      host
        .commands("plugin:window|set_theme")
        .every((args) => (args as { value: unknown }).value === null),
    ).toBe(true);
  });
});

describe("zoom keys and wheel", () => {
  let host: HoldingHost;
  beforeEach(async () => {
    host = new HoldingHost();
    host.holdSaves = false;
    setShellHost(host);
  });

  const savedZooms = () =>
    host
      .commands("save_appearance")
      .map((a) => (a as { patch: { zoom: number } }).patch.zoom);

  function key(key: string, init: KeyboardEventInit = {}): KeyboardEvent {
    const event = new KeyboardEvent("keydown", {
      key,
      cancelable: true,
      ...init,
    });
    act(() => {
      window.dispatchEvent(event);
    });
    return event;
  }

  function wheel(init: WheelEventInit): WheelEvent {
    const event = new WheelEvent("wheel", { cancelable: true, ...init });
    act(() => {
      window.dispatchEvent(event);
    });
    return event;
  }

  it.each<[number, string, KeyboardEventInit, number]>([
    [100, "=", { ctrlKey: true }, 110],
    [100, "+", { metaKey: true }, 110],
    [100, "Add", { ctrlKey: true }, 110],
    [300, "+", { ctrlKey: true }, 300],
    [100, "-", { ctrlKey: true }, 90],
    [50, "_", { ctrlKey: true }, 50],
    [100, "Subtract", { ctrlKey: true }, 90],
    [100, "0", { ctrlKey: true }, 100],
    [250, "0", { metaKey: true }, 100],
  ])("at %i, %s %o saves %i", async (start, name, init, expected) => {
    host.stored = { zoom: start };
    await mount();
    const event = key(name, init);
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(savedZooms()).toEqual([expected]);
  });

  it("reads the latest record, not the last render, for quick presses", async () => {
    await mount();
    act(() => {
      for (const k of ["=", "=", "="]) {
        window.dispatchEvent(
          new KeyboardEvent("keydown", { key: k, ctrlKey: true }),
        );
      }
    });
    await settle();
    expect(savedZooms()).toEqual([110, 120, 130]);
  });

  it("wheel with Ctrl zooms by the sign of the vertical delta", async () => {
    await mount();
    expect(wheel({ ctrlKey: true, deltaY: -3 }).defaultPrevented).toBe(true);
    await settle();
    wheel({ ctrlKey: true, deltaY: 5 });
    await settle();
    expect(savedZooms()).toEqual([110, 100]);
  });

  it("ignores Ctrl+Alt, plain keys, Meta with the wheel, sideways turns and open dialogs", async () => {
    await mount();
    const ignored = [
      key("=", { ctrlKey: true, altKey: true }),
      key("="),
      key("9", { ctrlKey: true }),
      wheel({ metaKey: true, deltaY: -3 }),
      wheel({ ctrlKey: true, deltaX: 4 }),
      wheel({ deltaY: -3 }),
    ];
    const open = document.createElement("dialog");
    open.setAttribute("open", "");
    document.body.append(open);
    ignored.push(
      key("0", { ctrlKey: true }),
      wheel({ ctrlKey: true, deltaY: -1 }),
    );
    await settle();
    expect(ignored.map((e) => e.defaultPrevented)).toEqual(
      ignored.map(() => false),
    );
    expect(savedZooms()).toEqual([]);
  });
});

describe("preview mode", () => {
  it("keeps the preferences in local storage across a reload", async () => {
    await mount();
    act(() => holder.changeAppearance({ theme: "dark", fontSize: 14.6667 }));
    await act(() => holder.flushAppearance());
    act(() => root!.unmount());
    await mount();
    expect(current()).toMatchObject({ theme: "dark", fontSize: 14.6667 });
    expect(JSON.parse(localStorage.getItem(PREVIEW_APPEARANCE_KEY)!)).toEqual(
      current(),
    );
  });

  it("gives the defaults for a corrupt stored value", async () => {
    localStorage.setItem(PREVIEW_APPEARANCE_KEY, "{not json");
    await mount();
    expect(current()).toEqual(normalizeAppearance(undefined));
    expect(reports).toEqual([]);
  });
});
