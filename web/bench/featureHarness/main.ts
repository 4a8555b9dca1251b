// The editor package alone, with chosen features and style sheets, to find which of
// them costs the time (bench only; the program's editor is built in src/editor).
import { Crepe } from "@milkdown/crepe";
import { editorViewCtx, parserCtx, serializerCtx } from "@milkdown/kit/core";

interface FeatureBench {
  markdown: string;
  /** Crepe features switched off on top of the program's own choice. */
  off: string[];
  styles: { package: boolean; app: boolean; skipOffscreen?: boolean };
}

declare global {
  interface Window {
    __FEATURE_BENCH__?: FeatureBench;
    __benchReady?: {
      start: number;
      ready: number;
      parse: number;
      serialize: number;
    };
  }
}

const input = window.__FEATURE_BENCH__!;
const loading: Promise<unknown>[] = [];
if (input.styles.package) {
  loading.push(import("@milkdown/crepe/theme/common/style.css"));
  loading.push(import("@milkdown/crepe/theme/classic.css"));
}
if (input.styles.app) loading.push(import("../../src/styles/app.css"));
await Promise.all(loading);
if (input.styles.skipOffscreen) {
  // What the stylesheet could do: leave blocks outside the viewport unrendered.
  const style = document.createElement("style");
  style.textContent =
    ".milkdown .ProseMirror > * { content-visibility: auto; contain-intrinsic-size: auto 2em; }";
  document.head.append(style);
}

const features: Record<string, boolean> = {
  [Crepe.Feature.AI]: false,
  [Crepe.Feature.Latex]: false,
  [Crepe.Feature.ImageBlock]: false,
  [Crepe.Feature.TopBar]: false,
  [Crepe.Feature.Toolbar]: false,
  [Crepe.Feature.BlockEdit]: false,
};
for (const name of input.off) features[name] = false;

const start = performance.now();
const crepe = new Crepe({
  root: document.getElementById("editor"),
  defaultValue: input.markdown,
  features,
});
await crepe.create();
crepe.editor.action((ctx) => ctx.get(editorViewCtx).focus());
const ready = performance.now();
// The library's own Markdown steps, timed alone on the same text.
const steps = crepe.editor.action((ctx) => {
  const t0 = performance.now();
  const doc = ctx.get(parserCtx)(input.markdown);
  const t1 = performance.now();
  ctx.get(serializerCtx)(doc);
  return { parse: t1 - t0, serialize: performance.now() - t1 };
});
window.__benchReady = { start, ready, ...steps };
