import { useState } from "react";
import { afterEach, expect, it, vi } from "vitest";
import "../../editor/testing/domShims";
import { normalizeAppearance, type Appearance } from "../../appearance/normalizeAppearance";
import { DEFAULT_SEARCH_OPTIONS } from "../../editor/search/searchOptions";
import { FakeShellHost } from "../../host/fakeShellHost";
import { setShellHost } from "../../host/shell";
import type { Document } from "../../host/types";
import { installDialogPolyfill } from "../../testing/jsdomDialog";
import { cleanup, click, render, settle } from "../../testing/render";
import { DocumentEditor } from "./DocumentEditor";

installDialogPolyfill();

afterEach(() => {
  cleanup();
  setShellHost(null);
});

const file: Document = {
  id: "doc-1",
  path: null,
  name: "Untitled",
  markdown: "I saw teh cat.\n",
  savedMarkdown: "I saw teh cat.\n",
  encoding: "UTF-8",
  lineEnding: "LF",
  savedLineEnding: null,
  diskRevision: null,
};

function Editor({ initial }: { initial: Partial<Appearance> }) {
  const [appearance, setAppearance] = useState({ ...normalizeAppearance(undefined), ...initial });
  const [override, setOverride] = useState<boolean | undefined>(undefined);
  return (
    <DocumentEditor
      file={file}
      active
      onChange={() => {}}
      onEdit={() => {}}
      onReady={() => () => {}}
      search={DEFAULT_SEARCH_OPTIONS}
      onSearchChange={() => {}}
      appearance={appearance}
      onAppearanceChange={(patch) => setAppearance((kept) => ({ ...kept, ...patch }))}
      spellOverride={override}
      onSpellOverride={setOverride}
      onLineEndingChange={() => {}}
    />
  );
}

function spellingLine(root: HTMLElement) {
  return [...root.querySelectorAll("[role=status]")].find((e) => e.textContent?.startsWith("Spellcheck: "));
}

it("shows a failed check in the Spellcheck line, and only while spelling is on", async () => {
  const host = new FakeShellHost();
  host.answer = async (command) => {
    if (command === "spelling_check") throw "Invalid spelling language.";
    return null;
  };
  setShellHost(host);
  const root = await render(<Editor initial={{}} />);
  await vi.waitFor(() => expect(spellingLine(root)?.textContent).toBe("Spellcheck: Invalid spelling language."), {
    timeout: 10_000,
  });
  // "Check spelling" off: the line goes.
  await click(root.querySelector<HTMLElement>('[aria-label="Check spelling globally"]')!);
  await settle();
  expect(spellingLine(root)).toBeUndefined();
});

it("opens the spelling settings from the Edit menu, and applies them", async () => {
  const root = await render(<Editor initial={{}} />);
  await vi.waitFor(() => expect(root.querySelector(".ProseMirror")).not.toBeNull(), { timeout: 10_000 });
  const entry = [...root.querySelectorAll<HTMLButtonElement>("[role=menuitem]")].find(
    (button) => button.textContent === "Spelling settings…",
  )!;
  expect(entry.disabled).toBe(false);
  await click(entry);
  const dialog = root.querySelector("dialog.spelling-settings");
  expect(dialog?.hasAttribute("open")).toBe(true);
  const autocorrect = [...dialog!.querySelectorAll("label")]
    .find((label) => label.textContent?.includes("Autocorrect while typing"))!
    .querySelector("input")!;
  await click(autocorrect);
  await click([...dialog!.querySelectorAll("button")].find((b) => b.textContent === "Apply")!);
  expect(root.querySelector("dialog.spelling-settings")).toBeNull();
  await click(entry);
  const reopened = root.querySelector("dialog.spelling-settings")!;
  expect(
    [...reopened.querySelectorAll("label")]
      .find((label) => label.textContent?.includes("Autocorrect while typing"))!
      .querySelector("input")!.checked,
  ).toBe(true);
});

it("puts the spelling line above the alert line", async () => {
  const host = new FakeShellHost();
  host.answer = async (command) => {
    if (command === "spelling_check") throw "Invalid spelling language.";
    if (command === "plugin:window|set_title") throw "no window";
    return null;
  };
  setShellHost(host);
  const root = await render(<Editor initial={{}} />);
  const lines = () =>
    [...root.querySelectorAll(".quorvane-workspace > .workspace-messages > p")].map((line) => line.textContent);
  await vi.waitFor(
    () => expect(lines()).toEqual(["Spellcheck: Invalid spelling language.", "The window title could not be updated."]),
    { timeout: 10_000 },
  );
});
