import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeShellHost } from "./fakeShellHost";
import {
  appVersion,
  currentWindow,
  emit,
  emitTo,
  inHost,
  invoke,
  listen,
  listenAny,
  openUrl,
  popupMenu,
  setShellHost,
  windowLabel,
  type HostEvent,
} from "./shell";

afterEach(() => setShellHost(null));

describe("shell page API in the host", () => {
  let host: FakeShellHost;
  beforeEach(() => {
    host = new FakeShellHost("quorvane-2");
    setShellHost(host);
  });

  it("knows it runs in the host and this window's label", () => {
    expect(inHost()).toBe(true);
    expect(windowLabel()).toBe("quorvane-2");
    expect(currentWindow().label).toBe("quorvane-2");
  });

  it("sends each shell operation under its key with its arguments", async () => {
    const w = currentWindow();
    const label = "quorvane-2";
    const cases: [() => Promise<unknown>, string, object][] = [
      [() => w.minimize(), "plugin:window|minimize", { label }],
      [() => w.toggleMaximize(), "plugin:window|toggle_maximize", { label }],
      [() => w.close(), "plugin:window|close", { label }],
      [() => w.destroy(), "plugin:window|destroy", { label }],
      [
        () => w.setTitle("notes.md"),
        "plugin:window|set_title",
        { label, value: "notes.md" },
      ],
      [
        () => w.setTheme("dark"),
        "plugin:window|set_theme",
        { label, value: "dark" },
      ],
      [
        () => w.setTheme(null),
        "plugin:window|set_theme",
        { label, value: null },
      ],
      [() => w.startDragging(), "plugin:window|start_dragging", { label }],
      [() => appVersion(), "plugin:app|version", {}],
      [
        () => openUrl("https://a.example/"),
        "plugin:opener|open_url",
        { url: "https://a.example/" },
      ],
      [
        () => emit("quorvane-x", 1),
        "plugin:event|emit",
        { event: "quorvane-x", payload: 1 },
      ],
      [
        () => emitTo("main", "quorvane-x", { a: 1 }),
        "plugin:event|emit_to",
        { target: "main", event: "quorvane-x", payload: { a: 1 } },
      ],
      [
        () => popupMenu([{ id: "a", text: "A" }, { separator: true }], 5, 6),
        "plugin:menu|popup",
        {
          label,
          items: [{ id: "a", text: "A" }, { separator: true }],
          x: 5,
          y: 6,
        },
      ],
    ];
    for (const [call, command, args] of cases) await call();
    expect(host.invokes).toEqual(
      cases.map(([, command, args]) => ({ command, args })),
    );
  });

  it("resolves with the host's answer and rejects with its failure unchanged", async () => {
    host.answer = async (command) => {
      if (command === "plugin:menu|popup") return "copy";
      throw "not allowed";
    };
    await expect(popupMenu([], 0, 0)).resolves.toBe("copy");
    await expect(invoke("plugin:window|maximize", {})).rejects.toBe(
      "not allowed",
    );
  });

  it("delivers events for this window or all windows, and every event to listenAny", async () => {
    const mine: HostEvent[] = [];
    const any: HostEvent[] = [];
    await listen("quorvane-session", (e) => mine.push(e));
    await listenAny("quorvane-session", (e) => any.push(e));
    const events: HostEvent[] = [
      { event: "quorvane-session", target: null, payload: 1 },
      { event: "quorvane-session", target: "quorvane-2", payload: 2 },
      { event: "quorvane-session", target: "main", payload: 3 },
      { event: "quorvane-other", target: null, payload: 4 },
    ];
    events.forEach((e) => host.dispatch(e));
    expect(mine.map((e) => e.payload)).toEqual([1, 2]);
    expect(any.map((e) => e.payload)).toEqual([1, 2, 3]);
  });

  it("unlistens once, however often the returned function is called", async () => {
    const seen: unknown[] = [];
    const stop = await listen("quorvane-windows", (e) => seen.push(e.payload));
    host.dispatch({ event: "quorvane-windows", target: null, payload: "a" });
    stop();
    stop();
    host.dispatch({ event: "quorvane-windows", target: null, payload: "b" });
    expect(seen).toEqual(["a"]);
    expect(host.unlistened).toEqual([1]);
  });
});

describe("shell page API in a plain browser", () => {
  it("is not in the host and calls itself the preview window", () => {
    expect(inHost()).toBe(false);
    expect(windowLabel()).toBe("preview");
  });

  it("rejects invocations and subscriptions with a script error", async () => {
    await expect(appVersion()).rejects.toBeInstanceOf(TypeError);
    await expect(currentWindow().minimize()).rejects.toBeInstanceOf(TypeError);
    await expect(listen("quorvane-session", () => {})).rejects.toBeInstanceOf(
      TypeError,
    );
  });
});
