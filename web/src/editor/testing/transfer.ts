/** Clipboard or drag data as the paste and drop handlers read it. */
export function transfer(
  data: Record<string, string>,
  files: { type: string; name: string }[] = [],
): DataTransfer {
  return {
    getData: (type: string) => data[type] ?? "",
    files,
    items: files.map((file) => ({
      kind: "file",
      type: file.type,
      getAsFile: () => file,
    })),
    types: Object.keys(data),
  } as unknown as DataTransfer;
}
