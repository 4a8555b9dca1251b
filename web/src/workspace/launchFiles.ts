import type { Document, LaunchFileResult } from "../host/types";

/** The documents among launch-file items, and the errors of those that could not be read. */
export function splitLaunchFiles(items: readonly LaunchFileResult[]): {
  documents: Document[];
  errors: string[];
} {
  return {
    documents: items
      .map((item) => item.document)
      .filter((d): d is Document => d != null),
    errors: items
      .map((item) => item.error)
      .filter((e): e is string => e != null),
  };
}
