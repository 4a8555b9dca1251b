import type { EditorView } from "@milkdown/kit/prose/view";

export const IMAGE_NOT_PRESERVED_MESSAGE =
  "An existing image could not be preserved. Remove that image before saving, or keep this note open to recover it. Your existing file has not been changed.";

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () =>
      reject(new Error("The pasted image could not be read."));
    reader.onabort = () => reject(new Error("Image paste was cancelled."));
    reader.readAsDataURL(blob);
  });
}

async function fetchAsDataUrl(address: string): Promise<string> {
  const response = await fetch(address);
  if (!response.ok) throw new Error("Image unavailable");
  const blob = await response.blob();
  if (!blob.type.startsWith("image/")) throw new Error("Invalid image");
  return readAsDataUrl(blob);
}

// The picture may still be on screen after its address stopped resolving.
function redrawShownImage(view: EditorView, address: string): string | null {
  for (const image of view.dom.querySelectorAll("img")) {
    if (image.getAttribute("src") !== address && image.src !== address)
      continue;
    if (!image.complete || image.naturalWidth <= 0 || image.naturalHeight <= 0)
      continue;
    try {
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      canvas.getContext("2d")?.drawImage(image, 0, 0);
      const data = canvas.toDataURL("image/png");
      if (data.startsWith("data:image/png;base64,")) return data;
    } catch {
      // A tainted or broken canvas gives nothing; try the next element.
    }
  }
  return null;
}

async function embed(view: EditorView, address: string): Promise<string> {
  try {
    return await fetchAsDataUrl(address);
  } catch {
    const redrawn = redrawShownImage(view, address);
    if (redrawn === null) throw new Error(IMAGE_NOT_PRESERVED_MESSAGE);
    return redrawn;
  }
}

/**
 * Replaces images held under temporary "blob:" addresses by embedded data, so that a
 * save keeps them. Nothing is changed unless every image could be converted.
 */
export async function embedTemporaryImages(view: EditorView): Promise<void> {
  const addresses = new Set<string>();
  view.state.doc.descendants((node) => {
    const src = node.type.name === "image" ? String(node.attrs.src ?? "") : "";
    if (src.startsWith("blob:")) addresses.add(src);
  });
  if (addresses.size === 0) return;
  const converted = new Map(
    await Promise.all(
      [...addresses].map(
        async (address) => [address, await embed(view, address)] as const,
      ),
    ),
  );
  const tr = view.state.tr;
  tr.doc.descendants((node, pos) => {
    if (node.type.name !== "image") return;
    const data = converted.get(String(node.attrs.src ?? ""));
    if (data !== undefined)
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, src: data });
  });
  if (tr.docChanged) view.dispatch(tr.setMeta("addToHistory", false));
}
