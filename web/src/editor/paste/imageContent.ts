// The image tests that every input road of the editor applies: a note is
// Markdown text and never takes an image, whether pasted, dropped or typed.

export const IMAGE_MESSAGE =
  "Images cannot be added to Markdown notes. Paste text only.";

const IMAGE_NAME =
  /\.(?:png|jpe?g|gif|webp|avif|bmp|svg|tiff?|ico|heic)$/i;
const IMAGE_ELEMENT = /<(?:img|picture)\b/i;
const IMG_TAG = /<img\b/gi;

function isImageType(type: string): boolean {
  return type.toLowerCase().startsWith("image/");
}

/** By MIME type or by file name. */
export function isImageFile(file: { type: string; name: string }): boolean {
  return isImageType(file.type) || IMAGE_NAME.test(file.name);
}

/**
 * How many pieces of image markup the plain text holds: Markdown image openers
 * ("![" closed by "]" before a line feed) and "<img" tags. A linear scan, so that
 * a long line of "![" costs no more than any other text.
 */
export function imageMarkupCount(text: string): number {
  let count = 0;
  let open = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x5d /* ] */) {
      count += open;
      open = 0;
    } else if (c === 0x0a) {
      open = 0;
    } else if (c === 0x21 /* ! */ && text.charCodeAt(i + 1) === 0x5b) {
      open++;
      i++;
    }
  }
  for (const _ of text.matchAll(IMG_TAG)) count++;
  return count;
}

/** The HTML holds an img or picture element, or the text image Markdown or an img tag. */
export function mentionsImage(html: string, plain = ""): boolean {
  return IMAGE_ELEMENT.test(html) || imageMarkupCount(plain) > 0;
}

/** Clipboard or drag data that carries an image file or refers to an image. */
export function hasImageContent(data: DataTransfer | null | undefined): boolean {
  if (!data) return false;
  for (const file of Array.from(data.files ?? [])) if (isImageFile(file)) return true;
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind !== "file") continue;
    if (isImageType(item.type)) return true;
    const file = item.getAsFile();
    if (file !== null && isImageFile(file)) return true;
  }
  return mentionsImage(data.getData("text/html"), data.getData("text/plain"));
}
