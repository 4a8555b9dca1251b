import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { FakeShellHost } from "../host/fakeShellHost";
import { setShellHost } from "../host/shell";
import { installDialogPolyfill } from "../testing/jsdomDialog";
import { buttonNamed, cleanup, click, render, settle } from "../testing/render";
import { BUILT_IN_VERSION } from "../version";
import { AboutDialog } from "./AboutDialog";

beforeAll(installDialogPolyfill);

afterEach(() => {
  cleanup();
  setShellHost(null);
});

const versionLine = (root: HTMLElement) =>
  [...root.querySelectorAll("p")].map((p) => p.textContent)[1];

describe("AboutDialog", () => {
  it("shows the built-in version in a plain browser, with logo and description", async () => {
    const root = await render(<AboutDialog close={() => undefined} />);
    const dialog = root.querySelector("dialog")!;
    expect(dialog.open).toBe(true);
    expect(dialog.querySelector("h2")?.textContent).toBe("Quorvane");
    const logo = dialog.querySelector<HTMLImageElement>("img.about-logo")!;
    expect(logo.alt).toBe("");
    expect(logo.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
    expect(dialog.querySelector("p")?.textContent).toBe(
      "A Windows Markdown editor for writing and organising your notes.",
    );
    expect(versionLine(root)).toBe(`Version ${BUILT_IN_VERSION}`);
    expect(buttonNamed(dialog, "Close").className).toBe("primary");
  });

  it("shows the host's version once it arrives", async () => {
    const host = new FakeShellHost();
    host.answer = async (command) =>
      command === "plugin:app|version" ? "4.5.6" : null;
    setShellHost(host);
    const root = await render(<AboutDialog close={() => undefined} />);
    await settle();
    expect(versionLine(root)).toBe("Version 4.5.6");
  });

  it("keeps the built-in version when the host cannot tell", async () => {
    const host = new FakeShellHost();
    host.answer = async () => {
      throw "not allowed";
    };
    setShellHost(host);
    const root = await render(<AboutDialog close={() => undefined} />);
    await settle();
    expect(versionLine(root)).toBe(`Version ${BUILT_IN_VERSION}`);
  });

  it("Close and the cancel event call close", async () => {
    const close = vi.fn();
    const root = await render(<AboutDialog close={close} />);
    const dialog = root.querySelector("dialog")!;
    await click(buttonNamed(dialog, "Close"));
    act(() => {
      dialog.dispatchEvent(new Event("cancel", { cancelable: true }));
    });
    expect(close).toHaveBeenCalledTimes(2);
  });
});
