// The editor package sanitises its fixed icons each time it draws one (every table
// draws about ten), and each call of the sanitiser builds a new HTML document: over a
// long document that is seconds of loading. The shared sanitiser here remembers its
// answers for short texts sanitised with no options, the only calls that are a pure
// function of their text; any change to its configuration or hooks forgets them.

import DOMPurify from "dompurify";

const LONGEST = 4096;
const KEPT = 256;

type Sanitizer = typeof DOMPurify;

/** Makes `purify`'s option-less sanitising of short texts remember its answers. */
export function rememberSanitized(purify: Sanitizer): void {
  const marked = purify as Sanitizer & { __remembers?: boolean };
  if (marked.__remembers) return;
  marked.__remembers = true;
  const answers = new Map<string, string>();
  const sanitize = purify.sanitize.bind(purify) as (...args: unknown[]) => unknown;
  purify.sanitize = ((dirty: unknown, ...rest: unknown[]) => {
    if (rest.length > 0 || typeof dirty !== "string" || dirty.length > LONGEST)
      return sanitize(dirty, ...rest);
    let clean = answers.get(dirty);
    if (clean === undefined) {
      clean = String(sanitize(dirty));
      if (answers.size >= KEPT) answers.clear();
      answers.set(dirty, clean);
    }
    return clean;
  }) as Sanitizer["sanitize"];
  for (const name of ["setConfig", "clearConfig", "addHook", "removeHook", "removeHooks", "removeAllHooks"] as const) {
    const original = purify[name] as ((...args: unknown[]) => unknown) | undefined;
    if (typeof original !== "function") continue;
    (purify as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      answers.clear();
      return original.apply(purify, args);
    };
  }
}

rememberSanitized(DOMPurify);
