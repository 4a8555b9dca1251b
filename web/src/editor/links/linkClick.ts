import { isOpenableAddress, normalizeLink } from "./normalizeLink";

export const INVALID_SECTION_MESSAGE = "This section link is invalid.";
export const OPEN_FAILED_MESSAGE =
  "The link could not be opened in your default application.";
export const RELATIVE_LINK_MESSAGE =
  "Relative document links are not supported yet.";

export interface LinkClickContext {
  alert: (message: string) => void;
  /** Opens a web, mail or telephone address outside the page. */
  open: (address: string) => Promise<void>;
  /** The element of this editor's document with the given id. */
  section: (id: string) => Element | null;
}

/** Follows the address of a clicked link in an existing note. */
export async function followLink(
  href: string,
  { alert, open, section }: LinkClickContext,
): Promise<void> {
  // Addresses already in a note get no bare-host completion: "notes.md" is a file.
  const address = normalizeLink(href, { completeBareHost: false });
  if (address === null) return;
  if (address.startsWith("#")) {
    let id: string;
    try {
      id = decodeURIComponent(address.slice(1));
    } catch {
      alert(INVALID_SECTION_MESSAGE);
      return;
    }
    section(id)?.scrollIntoView({ block: "start" });
    return;
  }
  if (!isOpenableAddress(address)) {
    alert(RELATIVE_LINK_MESSAGE);
    return;
  }
  try {
    await open(address);
  } catch {
    alert(OPEN_FAILED_MESSAGE);
  }
}
