type Handler<A extends unknown[]> =
  ((...args: A) => boolean | void) | undefined;

/** The first handler that takes the event wins; the second sees only what it left. */
export function chainHandlers<A extends unknown[]>(
  first: Handler<A>,
  second: Handler<A>,
): (...args: A) => boolean {
  return (...args) => first?.(...args) === true || second?.(...args) === true;
}
