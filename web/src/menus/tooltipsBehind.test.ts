import { afterEach, expect, it } from "vitest";
import { installTooltipsBehind } from "./tooltipsBehind";

let remove: (() => void) | undefined;
afterEach(() => {
  remove?.();
  document.body.innerHTML = "";
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const titles = () =>
  Object.fromEntries([...document.querySelectorAll("[id]")].map((e) => [e.id, e.getAttribute("title")]));

it("hides the titles behind an open menu or modal dialog, keeps those inside, and gives them back", async () => {
  document.body.innerHTML = `
    <button id="tab" title="/notes/plan.md">plan.md</button>
    <details id="menu"><summary id="file" title="File commands">File</summary><div><button id="entry" title="Open (Ctrl+O)">Open</button></div></details>
    <dialog id="prompt"><button id="cancel" title="Cancel (Alt+C)">Cancel</button></dialog>`;
  remove = installTooltipsBehind();
  const all = titles();
  const menu = document.getElementById("menu") as HTMLDetailsElement;
  menu.open = true;
  await settle();
  expect(titles()).toEqual({ ...all, tab: null, prompt: null, cancel: null });
  // Written while hidden, by the page's rendering: that one is kept and is the newer one.
  document.getElementById("tab")!.setAttribute("title", "/notes/renamed.md");
  await settle();
  expect(document.getElementById("tab")!.getAttribute("title")).toBeNull();
  menu.open = false;
  document.getElementById("prompt")!.setAttribute("open", "");
  await settle();
  expect(titles()).toEqual({ ...all, tab: null, file: null, entry: null, prompt: null });
  document.getElementById("prompt")!.removeAttribute("open");
  await settle();
  expect(titles()).toEqual({ ...all, tab: "/notes/renamed.md" });
});

it("hides them behind a context menu added to the page, and after it goes gives them back", async () => {
  document.body.innerHTML = `<button id="tab" title="/notes/plan.md">plan.md</button>`;
  remove = installTooltipsBehind();
  const menu = document.createElement("div");
  menu.className = "tab-context-menu";
  document.body.append(menu);
  await settle();
  expect(titles()).toEqual({ tab: null });
  menu.remove();
  await settle();
  expect(titles()).toEqual({ tab: "/notes/plan.md" });
});
