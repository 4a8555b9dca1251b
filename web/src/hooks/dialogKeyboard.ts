// Shared keys of every modal dialog: Enter presses the primary action, Escape cancels,
// Alt+letter (or N alone for "Don't Save") presses the button that owns the letter.

const ACTIONS = ".dialog-actions button";

export function anyDialogOpen(doc: Document = document): boolean {
  return doc.querySelector("dialog[open]") !== null;
}

function lettersOnly(text: string): string {
  return text.toLowerCase().replace(/[^a-z]/g, "");
}

/** The letters a button with this label may own, best first. */
export function accessKeyCandidates(label: string): string[] {
  const lower = label.toLowerCase();
  let first: string;
  if (lower.includes("don't save")) first = "n";
  else if (lower.includes("cancel") || lower.includes("close")) first = "c";
  else if (lower.startsWith("save")) first = "s";
  else first = (Array.from(label)[0] ?? "").toLowerCase();
  return [first, ...lettersOnly(label)].filter((letter) => letter !== "");
}

// Titles this module wrote, so a button that loses its letter loses only our tooltip.
const ownTitles = new WeakMap<HTMLButtonElement, string>();

function clearKey(button: HTMLButtonElement): void {
  if (!button.hasAttribute("data-dialog-key")) return;
  button.removeAttribute("data-dialog-key");
  button.removeAttribute("aria-keyshortcuts");
  if (ownTitles.get(button) === button.title) button.removeAttribute("title");
  ownTitles.delete(button);
}

/** Gives each action button of every open dialog its own letter. */
export function assignAccessKeys(doc: Document = document): void {
  for (const dialog of doc.querySelectorAll("dialog[open]")) {
    const used = new Set<string>();
    for (const button of dialog.querySelectorAll<HTMLButtonElement>(ACTIONS)) {
      const label = (button.textContent ?? "").trim();
      const letter = accessKeyCandidates(label).find((c) => !used.has(c));
      if (letter === undefined) {
        clearKey(button);
        continue;
      }
      used.add(letter);
      const title = `${label} (Alt+${letter.toUpperCase()})`;
      button.setAttribute("data-dialog-key", letter);
      // Not the element's accessKey: the desktop web view presses such a button itself
      // before the key handler below runs, so the button would be pressed twice.
      button.setAttribute("aria-keyshortcuts", `Alt+${letter.toUpperCase()}`);
      button.title = title;
      ownTitles.set(button, title);
    }
  }
}

function isMultiLineField(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && target.closest("textarea") !== null;
}

function stop(event: KeyboardEvent): void {
  event.preventDefault();
  event.stopImmediatePropagation();
}

/** The document's capture-phase key handler; runs before the focused element's own handlers. */
export function handleDialogKey(event: KeyboardEvent): void {
  const doc = (event.currentTarget as Document | null) ?? document;
  const dialog = doc.querySelector<HTMLDialogElement>("dialog[open]");
  if (dialog === null || event.isComposing) return;

  let target: HTMLButtonElement | null = null;
  if (event.key === "Enter") {
    // A multi-line field takes Enter as a line break, as its hint asks.
    if (isMultiLineField(event.target)) return;
    target = dialog.querySelector<HTMLButtonElement>(`${ACTIONS}.primary`);
  } else if (
    event.altKey ||
    (event.key.toLowerCase() === "n" &&
      !event.ctrlKey &&
      !event.metaKey &&
      dialog.querySelector(`${ACTIONS}[data-dialog-key="n"]`) !== null)
  ) {
    const letter = lettersOnly(event.key);
    if (letter !== "") {
      target = dialog.querySelector<HTMLButtonElement>(
        `${ACTIONS}[data-dialog-key="${letter}"]`,
      );
    }
  } else if (event.key === "Escape") {
    stop(event);
    dialog.dispatchEvent(new Event("cancel", { cancelable: true }));
    return;
  }

  if (target === null) return;
  stop(event);
  if (!target.disabled) target.click();
}

/** Installs the access-key observer and the key handler; returns their removal. */
export function installDialogKeyboard(doc: Document = document): () => void {
  const observer = new MutationObserver(() => assignAccessKeys(doc));
  observer.observe(doc.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["open"],
  });
  assignAccessKeys(doc);
  doc.addEventListener("keydown", handleDialogKey, true);
  return () => {
    observer.disconnect();
    doc.removeEventListener("keydown", handleDialogKey, true);
  };
}
