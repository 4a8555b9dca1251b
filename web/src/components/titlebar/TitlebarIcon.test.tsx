import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeShellHost } from "../../host/fakeShellHost";
import { setShellHost } from "../../host/shell";
import { buttonNamed, cleanup, click, render, settle } from "../../testing/render";
import { TitlebarIcon } from "./TitlebarIcon";

afterEach(() => {
  cleanup();
  setShellHost(null);
});

describe("TitlebarIcon", () => {
  it("opens the window menu through the host and reports its failure", async () => {
    const host = new FakeShellHost("main");
    host.answer = async () => {
      throw "Window menu is unavailable";
    };
    setShellHost(host);
    const report = vi.fn();
    const view = await render(<TitlebarIcon report={report} />);
    const button = buttonNamed(view, "Window menu");
    expect(button.title).toBe("Window menu");
    const image = button.querySelector("img");
    expect(image?.alt).toBe("Quorvane");
    expect(image?.draggable).toBe(false);
    await click(button);
    await settle();
    expect(host.invokes.map((i) => i.command)).toEqual(["show_system_menu"]);
    expect(report).toHaveBeenCalledWith("Window menu is unavailable");
  });

  it("does nothing in the plain-browser preview", async () => {
    const report = vi.fn();
    const view = await render(<TitlebarIcon report={report} />);
    await click(buttonNamed(view, "Window menu"));
    await settle();
    expect(report).not.toHaveBeenCalled();
  });
});
