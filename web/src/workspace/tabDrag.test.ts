import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import type { Document, DropTarget, Point } from "../host/types";
import { insertionPoint, PointerTabDrag } from "./tabDrag";
import { reorderTab } from "./tabOrder";

// Three tabs side by side, 100 px each, in a list from 0 to 400.
const BOXES = ["a", "b", "c"].map((id, i) => ({ id, left: i * 100, right: i * 100 + 100 }));

let host: FakeShellHost;
let dropAnswer: DropTarget;
let previewStart: Promise<unknown>;
let reordered: [string, string | null][];
let moved: [string, Point][];
let reported: unknown[];
let blocked: boolean;
let scrolls: number[];

function machine(): PointerTabDrag {
  return new PointerTabDrag({
    label: () => "main",
    blocked: () => blocked,
    tabName: (id) => (BOXES.some((b) => b.id === id) ? `${id}.md` : undefined),
    dark: () => true,
    insertion: (x, dragged) => insertionPoint(x, BOXES, { left: 0, right: 400 }, 1000, dragged),
    edgeScroll: (x) => scrolls.push(x),
    reorder: (id, before) => reordered.push([id, before]),
    moveToNewWindow: (id, position) => moved.push([id, position]),
    report: (failure) => reported.push(failure),
  });
}

const commands = () => host.invokes.map((c) => c.command);

beforeEach(() => {
  vi.useFakeTimers();
  host = new FakeShellHost("main");
  dropAnswer = { target: "main", x: 0, titleBar: true, outside: false, screenX: 0, screenY: 0 };
  previewStart = Promise.resolve(null);
  host.answer = async (command) => {
    if (command === "tab_drop_target") return dropAnswer;
    if (command === "start_tab_preview") return previewStart;
    return null;
  };
  setShellHost(host);
  reordered = [];
  moved = [];
  reported = [];
  scrolls = [];
  blocked = false;
});

afterEach(() => {
  setShellHost(null);
  vi.useRealTimers();
});

/** Press on tab b at (150, 20), move by (dx, dy), release; answers the machine. */
async function dragB(dx: number, dy: number): Promise<PointerTabDrag> {
  const drag = machine();
  drag.pointerDown("b", 150, 20);
  drag.pointerMove(150 + dx, 20 + dy);
  await drag.pointerUp();
  await vi.advanceTimersByTimeAsync(0);
  return drag;
}

describe("the pointer drag of a tab", () => {
  it.each([
    [5, 0, false],
    [3, 4, false],
    [0, -5, false],
    [6, 0, true],
    [0, -6, true],
    [4, 5, true],
  ])("moved by (%i, %i) starts a drag: %s", async (dx, dy, starts) => {
    const drag = machine();
    drag.pointerDown("b", 150, 20);
    expect(drag.pointerMove(150 + dx, 20 + dy)).toBe(starts);
    expect(drag.view.dragged).toBe(starts ? "b" : null);
    expect(drag.swallowsClick()).toBe(starts);
    await drag.pointerUp();
    await vi.advanceTimersByTimeAsync(0);
    expect(commands()).toEqual(starts ? ["start_tab_preview", "tab_drop_target", "stop_tab_preview"] : []);
    expect(drag.swallowsClick()).toBe(false);
    if (starts) expect(host.invokes[0]!.args).toEqual({ title: "b.md", dark: true });
  });

  it("swallows the click that ends a drag until the next turn of the event loop", async () => {
    const drag = machine();
    drag.pointerDown("b", 150, 20);
    drag.pointerMove(170, 20);
    const released = drag.pointerUp();
    expect(drag.swallowsClick()).toBe(true);
    await released;
    await vi.advanceTimersByTimeAsync(0);
    expect(drag.swallowsClick()).toBe(false);
  });

  it.each<[string, Partial<DropTarget>, { reorder?: [string, string | null]; move?: [string, Point]; emit?: unknown }]>([
    ["own title bar right of every centre: last", { target: "main", titleBar: true, x: 390 }, { reorder: ["b", null] }],
    ["own title bar left of a's centre: first", { target: "main", titleBar: true, x: 20 }, { reorder: ["b", "a"] }],
    ["own title bar at its own place", { target: "main", titleBar: true, x: 160 }, { reorder: ["b", "c"] }],
    ["outside every window: a new window", { target: null, outside: true, screenX: 900, screenY: 700 }, { move: ["b", [820, 682]] }],
    [
      "another window's title bar",
      { target: "quorvane-2", titleBar: true, x: 55 },
      { emit: { target: "quorvane-2", event: "quorvane-native-drop", payload: { source: "main", id: "b", x: 55 } } },
    ],
    ["another window's content", { target: "quorvane-2", titleBar: false, x: 55 }, {}],
    ["its own window's content", { target: "main", titleBar: false, x: 55 }, {}],
  ])("dropped on %s", async (_, answer, outcome) => {
    dropAnswer = { target: null, x: 0, titleBar: false, outside: false, screenX: 0, screenY: 0, ...answer };
    await dragB(30, 200);
    expect(reordered).toEqual(outcome.reorder ? [outcome.reorder] : []);
    expect(moved).toEqual(outcome.move ? [outcome.move] : []);
    expect(host.invokes.filter((c) => c.command === "plugin:event|emit_to").map((c) => c.args)).toEqual(
      outcome.emit ? [outcome.emit] : [],
    );
    expect(reported).toEqual([]);
  });

  it("Escape stops the preview and the release does nothing; the next press drags again", async () => {
    const drag = machine();
    drag.pointerDown("b", 150, 20);
    drag.pointerMove(170, 20);
    expect(drag.view.marker).not.toBeNull();
    drag.escape();
    await vi.advanceTimersByTimeAsync(0);
    expect(commands()).toEqual(["start_tab_preview", "stop_tab_preview"]);
    expect(drag.view.marker).toBeNull();
    drag.pointerMove(390, 20);
    expect(drag.view.marker).toBeNull();
    await drag.pointerUp();
    await vi.advanceTimersByTimeAsync(0);
    expect(commands()).toEqual(["start_tab_preview", "stop_tab_preview"]);
    expect(drag.view.dragged).toBeNull();

    dropAnswer = { ...dropAnswer, x: 390 };
    drag.pointerDown("b", 150, 20);
    drag.pointerMove(390, 20);
    await drag.pointerUp();
    expect(reordered).toEqual([["b", null]]);
  });

  it("stops a preview only after its start has settled", async () => {
    let started!: () => void;
    previewStart = new Promise<void>((resolve) => (started = resolve)).then(() => null);
    dropAnswer = { target: "quorvane-2", x: 0, titleBar: false, outside: false, screenX: 0, screenY: 0 };
    const drag = machine();
    drag.pointerDown("b", 150, 20);
    drag.pointerMove(170, 20);
    await drag.pointerUp();
    await vi.advanceTimersByTimeAsync(0);
    expect(commands()).toEqual(["start_tab_preview", "tab_drop_target"]);
    started();
    await vi.advanceTimersByTimeAsync(0);
    expect(commands()).toEqual(["start_tab_preview", "tab_drop_target", "stop_tab_preview"]);
  });

  it("shows the marker only inside the title-bar band and scrolls the list on every move", () => {
    const drag = machine();
    drag.pointerDown("a", 50, 20);
    const markers = ([[240, 0], [240, 39], [240, 40], [240, -1], [10, 20]] as const).map(([x, y]) => {
      drag.pointerMove(x, y);
      return drag.view.marker;
    });
    // a is left out: at x 240 the first centre to the right is c's.
    expect(markers).toEqual([{ before: "c", x: 198 }, { before: "c", x: 198 }, null, null, { before: "b", x: 98 }]);
    expect(scrolls).toEqual([240, 240, 240, 240, 10]);
    expect(drag.view.dragged).toBe("a");
  });

  it("a cancelled pointer ends the drag, its preview and the click swallowing", async () => {
    const drag = machine();
    drag.pointerDown("b", 150, 20);
    drag.pointerMove(170, 20);
    drag.pointerCancel();
    await vi.advanceTimersByTimeAsync(0);
    expect(drag.view).toEqual({ dragged: null, marker: null });
    expect(drag.swallowsClick()).toBe(false);
    await drag.pointerUp();
    expect(commands()).toEqual(["start_tab_preview", "stop_tab_preview"]);
  });

  it("starts nothing while the page is busy or closing, and names a vanished tab Quorvane", async () => {
    blocked = true;
    await dragB(30, 0);
    expect(commands()).toEqual([]);
    blocked = false;
    const drag = machine();
    drag.pointerDown("gone", 150, 20);
    drag.pointerMove(170, 20);
    expect(host.invokes[0]!.args).toEqual({ title: "Quorvane", dark: true });
  });

  it("shows a failed drop-target test in the message line", async () => {
    host.answer = async (command) => {
      if (command === "tab_drop_target") throw new Error("no pointer");
      return null;
    };
    await dragB(30, 0);
    expect(reported).toEqual([new Error("no pointer")]);
    expect(reordered).toEqual([]);
  });
});

describe("reordering the session", () => {
  const session = { documents: ["a", "b", "c"].map((id) => ({ id }) as Document), activeId: "b" };
  it.each<[string, string | null, string[]]>([
    ["a", null, ["b", "c", "a"]],
    ["c", "a", ["c", "a", "b"]],
    ["a", "c", ["b", "a", "c"]],
    ["b", "c", ["a", "b", "c"]],
    ["b", "b", ["a", "b", "c"]],
    ["x", null, ["a", "b", "c"]],
    ["a", "x", ["a", "b", "c"]],
  ])("%s before %s gives %j, the active tab kept", (id, before, order) => {
    const result = reorderTab(session, id, before);
    expect(result.documents.map((d) => d.id)).toEqual(order);
    expect(result.activeId).toBe("b");
  });
});
