// What an address may be. The dialog also completes bare host names ("example.com");
// a click on a link already in a note does not, so `[x](notes.md)` stays a relative link
// instead of opening https://notes.md.

const FORBIDDEN = /[\u0000-\u0020\u007f]/u;
const LABEL = String.raw`[\p{L}\p{Nd}](?:[\p{L}\p{Nd}-]*[\p{L}\p{Nd}])?`;
const BARE_HOST = new RegExp(
  String.raw`^(?:${LABEL}\.)+\p{L}{2,63}(?::\d{1,5})?(?:$|[/?#])`,
  "u",
);
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
const OPENABLE_SCHEME = /^(?:https?|mailto|tel):/i;

export interface NormalizeLinkOptions {
  /** Turn a bare host name into an https address; only for text the user types. */
  completeBareHost?: boolean;
}

/** The normalised address, or null when the text is not an acceptable address. */
export function normalizeLink(
  text: string,
  { completeBareHost = true }: NormalizeLinkOptions = {},
): string | null {
  const address = text.trim();
  if (address === "" || FORBIDDEN.test(address)) return null;
  if (address.startsWith("//")) return `https:${address}`;
  // Before the scheme test, so that "example.com:8080" is a host with a port.
  if (completeBareHost && BARE_HOST.test(address)) return `https://${address}`;
  const scheme = SCHEME.exec(address);
  if (scheme !== null && !OPENABLE_SCHEME.test(scheme[0])) return null;
  return address;
}

/** Web, mail and telephone addresses: the ones handed to the default application. */
export function isOpenableAddress(address: string): boolean {
  return OPENABLE_SCHEME.test(address);
}
