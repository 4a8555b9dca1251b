// What ProseMirror and the editor package ask of a browser that jsdom lacks.

export {};

const noRects = () => ({
  length: 0,
  item: () => null,
  [Symbol.iterator]: function* () {},
});
const zeroBox = () => ({
  x: 0,
  y: 0,
  width: 0,
  height: 0,
  top: 0,
  right: 0,
  bottom: 0,
  left: 0,
  toJSON: () => ({}),
});

for (const proto of [Element.prototype, Range.prototype]) {
  Object.defineProperty(proto, "getClientRects", {
    value: noRects,
    configurable: true,
  });
  Object.defineProperty(proto, "getBoundingClientRect", {
    value: zeroBox,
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
