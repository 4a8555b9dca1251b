if (!document.elementFromPoint) document.elementFromPoint = () => null;
const rects = { value: function () { return { length: 0, item: () => null, [Symbol.iterator]: function* () {} }; } };
Object.defineProperty(Element.prototype, "getClientRects", rects);
Object.defineProperty(Range.prototype, "getClientRects", rects);
const box = { value: () => ({ x: 0, y: 0, width: 0, height: 0, top: 0, right: 0, bottom: 0, left: 0, toJSON: () => ({}) }) };
Object.defineProperty(Element.prototype, "getBoundingClientRect", box);
Object.defineProperty(Range.prototype, "getBoundingClientRect", box);
Object.defineProperty(Element.prototype, "scrollIntoView", { value() {} });
class FakeObserver { observe() {} unobserve() {} disconnect() {} takeRecords() { return []; } }
(globalThis as any).IntersectionObserver ??= FakeObserver;
(globalThis as any).ResizeObserver ??= FakeObserver;
