import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { normalizeAppearance, type Appearance } from "../../appearance/normalizeAppearance";
import { FakeShellHost } from "../../host/fakeShellHost";
import { setShellHost } from "../../host/shell";
import { installDialogPolyfill } from "../../testing/jsdomDialog";
import { buttonNamed, cleanup, click, render, settle, typeInto } from "../../testing/render";
import { DICTIONARY_INVALID, SpellingSettingsDialog, type SpellingPatch } from "./SpellingSettingsDialog";

installDialogPolyfill();

afterEach(() => {
  cleanup();
  setShellHost(null);
});

const NINE = ["en-US", "de-DE", "fr-FR", "es-ES", "it-IT", "nl-NL", "pt-PT", "sv-SE", "da-DK"];

async function open(patch: Partial<Appearance> = {}, languages: unknown = { supported: NINE, default: "de-DE" }) {
  const host = new FakeShellHost();
  host.answer = async (command) =>
    command === "spelling_languages" ? languages : null;
  setShellHost(host);
  const saved: SpellingPatch[] = [];
  let closed = 0;
  const root = await render(
    <SpellingSettingsDialog
      appearance={{ ...normalizeAppearance(undefined), ...patch }}
      change={(value) => saved.push(value)}
      close={() => closed++}
    />,
  );
  await settle();
  const checkbox = (text: string) => {
    const label = [...root.querySelectorAll("label")].find((l) => l.textContent?.trim().startsWith(text));
    if (!label) throw new Error(`no checkbox ${text}`);
    return label.querySelector("input")!;
  };
  const language = (tag: string) =>
    [...root.querySelectorAll(".spelling-languages label")]
      .find((label) => label.querySelector("small")?.textContent === tag)!
      .querySelector("input")!;
  return { root, saved, closed: () => closed, checkbox, language, host };
}

describe("the spelling settings dialog", () => {
  it("saves the working copies as one patch on Apply, and nothing on Cancel or Escape", async () => {
    const dialog = await open({ dictionary: ["alpha"], corrections: [{ from: "teh", to: "the" }] });
    expect(dialog.root.querySelector("#spelling-title")?.textContent).toBe("Spelling");
    await click(dialog.checkbox("Check spelling"));
    await click(dialog.checkbox("Autocorrect while typing"));
    await click(dialog.language("fr-FR"));
    await typeInto(dialog.root.querySelector("textarea")!, "alpha\r\n  beta \n\nalpha\n");
    await click(buttonNamed(dialog.root, "Cancel"));
    const cancel = new Event("cancel", { cancelable: true });
    act(() => void dialog.root.querySelector("dialog")!.dispatchEvent(cancel));
    expect([dialog.saved, dialog.closed()]).toEqual([[], 2]);

    await click(buttonNamed(dialog.root, "Apply"));
    expect(dialog.saved).toEqual([
      {
        spellcheck: false,
        autocorrect: true,
        spellLanguages: ["fr-FR"],
        dictionary: ["alpha", "beta"],
        corrections: [{ from: "teh", to: "the" }],
      },
    ]);
  });

  it("offers the installed languages, up to eight, with Automatic naming the default", async () => {
    const dialog = await open();
    const automatic = dialog.checkbox("Automatic");
    expect(automatic.parentElement?.textContent).toMatch(/^\s*Automatic \(German \(Germany\)\)$/u);
    expect(automatic.checked).toBe(true);
    await click(automatic);
    expect(dialog.language("de-DE").checked).toBe(true);
    for (const tag of NINE.filter((t) => t !== "de-DE" && t !== "da-DK")) await click(dialog.language(tag));
    expect([dialog.language("da-DK").disabled, dialog.language("de-DE").disabled]).toEqual([true, false]);
    await click(dialog.language("de-DE"));
    expect(dialog.language("da-DK").disabled).toBe(false);
    await click(dialog.checkbox("Automatic"));
    await click(buttonNamed(dialog.root, "Apply"));
    expect(dialog.saved[0]?.spellLanguages).toEqual([]);
  });

  it.each<[string, string, number]>([
    ["2,049 distinct words", Array.from({ length: 2049 }, (_, i) => `w${i}`).join("\n"), 2049],
    ["a word of 129 characters", `ok\n${"a".repeat(129)}`, 2],
  ])("refuses %s: Apply is disabled and the alert shows", async (_name, text, count) => {
    const dialog = await open();
    await typeInto(dialog.root.querySelector("textarea")!, text);
    expect(buttonNamed(dialog.root, "Apply").disabled).toBe(true);
    expect(dialog.root.querySelector("[role=alert]")?.textContent).toBe(DICTIONARY_INVALID);
    expect(dialog.root.textContent).toContain(`${count} / 2,048 words. Saved only in Quorvane.`);
    await act(async () => dialog.root.querySelector("form")!.requestSubmit());
    expect(dialog.saved).toEqual([]);
  });

  it("does not count blank lines and repeated words", async () => {
    const dialog = await open();
    await typeInto(dialog.root.querySelector("textarea")!, `${Array.from({ length: 2048 }, (_, i) => `w${i}`).join("\n")}\n\nw1\n  \n`);
    expect(buttonNamed(dialog.root, "Apply").disabled).toBe(false);
    expect(dialog.root.querySelector("[role=alert]")).toBeNull();
  });

  it("removes a replacement, and says how to add one when there is none", async () => {
    const dialog = await open({ corrections: [{ from: "teh", to: "the" }, { from: "adn", to: "and" }] });
    expect(dialog.root.querySelector(".spelling-rules")?.textContent).toContain("teh → the");
    await click(buttonNamed(dialog.root, "Remove replacement teh"));
    await click(buttonNamed(dialog.root, "Remove replacement adn"));
    expect(dialog.root.textContent).toContain("Right-click a marked word and choose “Always correct to” to add a replacement.");
    await click(buttonNamed(dialog.root, "Apply"));
    expect(dialog.saved[0]?.corrections).toEqual([]);
  });

  it("shows why the languages could not be listed, and the rest stays usable", async () => {
    setShellHost(null);
    const root = await render(
      <SpellingSettingsDialog appearance={normalizeAppearance(undefined)} change={() => {}} close={() => {}} />,
    );
    await vi.waitFor(() =>
      expect(root.querySelector("fieldset [role=status]")?.textContent).toBe(
        "Error: Spelling is available in the Windows desktop app.",
      ),
    );
    expect(buttonNamed(root, "Apply").disabled).toBe(false);
  });
});
