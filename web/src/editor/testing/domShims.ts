// What ProseMirror, the editor package and our dialogs ask of a browser that jsdom
// lacks. Every layout box is empty.

import { installDialogPolyfill } from "../../testing/jsdomDialog";

const noRects = () => ({
  length: 0,
  item: () => null,
  [Symbol.iterator]: function* () {},
});
const emptyBox = () => new DOMRect(0, 0, 0, 0);

for (const proto of [Element.prototype, Range.prototype]) {
  Object.defineProperty(proto, "getClientRects", {
    value: noRects,
    configurable: true,
  });
  Object.defineProperty(proto, "getBoundingClientRect", {
    value: emptyBox,
    configurable: true,
  });
}
Object.defineProperty(Element.prototype, "scrollIntoView", {
  value() {},
  configurable: true,
});
document.elementFromPoint ??= () => null;

class InertObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
  takeRecords() {
    return [];
  }
}
const scope = globalThis as Record<string, unknown>;
scope.IntersectionObserver ??= InertObserver;
scope.ResizeObserver ??= InertObserver;
scope.ClipboardEvent ??= class ClipboardEvent extends Event {
  readonly clipboardData: DataTransfer | null = null;
};

installDialogPolyfill();
