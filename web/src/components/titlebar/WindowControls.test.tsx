import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeShellHost } from "../../host/fakeShellHost";
import { setShellHost } from "../../host/shell";
import { buttonNamed, cleanup, click, render, settle } from "../../testing/render";
import { SNAP_CLICK, SNAP_ENTER, SNAP_LEAVE, WindowControls } from "./WindowControls";

function hostWith(answers: Record<string, unknown> = {}): FakeShellHost {
  const host = new FakeShellHost("main");
  host.answer = async (command) => {
    const value = answers[command];
    if (value instanceof Error) throw value.message;
    return value ?? null;
  };
  setShellHost(host);
  return host;
}

function send(host: FakeShellHost, event: string, target: string | null = "main"): Promise<void> {
  return act(async () => host.dispatch({ event, target, payload: null }));
}

const commands = (host: FakeShellHost) => host.invokes.map((i) => i.command);

afterEach(() => {
  cleanup();
  setShellHost(null);
});

describe("WindowControls", () => {
  it("asks the shell to minimise, toggle maximise and close the current window", async () => {
    const host = hostWith();
    const view = await render(<WindowControls report={() => {}} />);
    await settle();
    const controls = view.querySelector("#frame-tb-quorvane-controls");
    expect(controls?.className).toBe("window-controls");
    expect(controls?.getAttribute("aria-label")).toBe("Window controls");
    host.invokes.length = 0;
    await click(buttonNamed(view, "Minimize window"));
    await click(buttonNamed(view, "Maximize window"));
    await click(buttonNamed(view, "Close window"));
    expect(host.invokes).toEqual([
      { command: "plugin:window|minimize", args: { label: "main" } },
      { command: "plugin:window|toggle_maximize", args: { label: "main" } },
      { command: "plugin:window|close", args: { label: "main" } },
    ]);
    expect(buttonNamed(view, "Minimize window").title).toBe("Minimize");
    expect(buttonNamed(view, "Close window").className).toBe("window-close");
  });

  it("follows the maximised state on mount and on every resize notice", async () => {
    let maximized = true;
    const host = hostWith();
    host.answer = async (command) => (command === "plugin:window|is_maximized" ? maximized : null);
    const view = await render(<WindowControls report={() => {}} />);
    await settle();
    const restore = buttonNamed(view, "Restore window");
    expect([...restore.querySelectorAll("path")].map((p) => p.getAttribute("d"))).toEqual([
      "M5.5 5.5v-2h7v7h-2",
      "M3.5 5.5h7v7h-7z",
    ]);
    maximized = false;
    await send(host, "kesti://resize");
    await settle();
    expect(buttonNamed(view, "Maximize window").querySelector("path")?.getAttribute("d")).toBe("M3.5 3.5h9v9h-9z");
    // A resize notice meant for another window is not ours.
    maximized = true;
    await send(host, "kesti://resize", "quorvane-2");
    await settle();
    expect(() => buttonNamed(view, "Maximize window")).not.toThrow();
  });

  it("follows the snap overlay: hover between enter and leave, its click toggles maximise", async () => {
    const host = hostWith();
    const view = await render(<WindowControls report={() => {}} />);
    await settle();
    const maximize = buttonNamed(view, "Maximize window");
    await send(host, SNAP_ENTER);
    expect(maximize.classList.contains("snap-hovered")).toBe(true);
    await send(host, SNAP_LEAVE);
    expect(maximize.classList.contains("snap-hovered")).toBe(false);
    host.invokes.length = 0;
    await send(host, SNAP_CLICK);
    await settle();
    expect(commands(host)).toEqual(["plugin:window|toggle_maximize"]);
  });

  it("reports every failed request and query", async () => {
    const report = vi.fn();
    hostWith({
      "plugin:window|is_maximized": new Error("no such window"),
      "plugin:window|minimize": new Error("minimise refused"),
      "plugin:window|toggle_maximize": new Error("maximise refused"),
    });
    const view = await render(<WindowControls report={report} />);
    await settle();
    await click(buttonNamed(view, "Minimize window"));
    await click(buttonNamed(view, "Maximize window"));
    await settle();
    expect(report.mock.calls.map((c) => c[0])).toEqual(["no such window", "minimise refused", "maximise refused"]);
  });

  it("removes its listeners on unmount, even those that register afterwards", async () => {
    const host = hostWith();
    await render(<WindowControls report={() => {}} />);
    cleanup();
    await settle();
    expect(host.unlistened.length).toBe(4); // resize, click, enter, leave
    await send(host, SNAP_CLICK);
    expect(commands(host)).not.toContain("plugin:window|toggle_maximize");
  });

  it("is disabled outside the host and listens to nothing", async () => {
    setShellHost(null);
    const view = await render(<WindowControls report={() => {}} />);
    const buttons = [...view.querySelectorAll("button")];
    expect(buttons).toHaveLength(3);
    expect(buttons.every((b) => b.disabled)).toBe(true);
  });
});
