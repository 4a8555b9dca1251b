import { inHost, openUrl } from "../../host/shell";

/** The system's default application in the program; a new browsing context in preview. */
export async function openAddress(address: string): Promise<void> {
  if (inHost()) {
    await openUrl(address);
    return;
  }
  window.open(address, "_blank", "noopener,noreferrer");
}
