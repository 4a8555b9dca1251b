/** A list answer; an answer that is no list (a host that answers nothing) gives none. */
export function listOf<T>(answer: T[] | null | undefined): T[] {
  return Array.isArray(answer) ? answer : [];
}
