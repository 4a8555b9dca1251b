import { it } from "vitest";
import { Crepe } from "@milkdown/crepe";
import { editorViewCtx, parserCtx, serializerCtx } from "@milkdown/kit/core";
import { TextSelection } from "@milkdown/kit/prose/state";
const samples = ["```js\nx\n```", "| a | b |\n|---|---|\n| 1 | 2 |", "para\n\n---", "> q", "a\n\n\n\nb\n\n<br />\n\nc"];
it("crepe in jsdom", async () => {
  for (const md of samples) {
    const root = document.createElement("div"); document.body.append(root);
    const crepe = new Crepe({ root, defaultValue: md, features: { [Crepe.Feature.Latex]: false, [Crepe.Feature.ImageBlock]: false, [Crepe.Feature.Toolbar]: false, [Crepe.Feature.BlockEdit]: false } });
    await crepe.create();
    const ctx = crepe.editor.ctx;
    const view = ctx.get(editorViewCtx);
    const ser = ctx.get(serializerCtx);
    const before = ser(view.state.doc);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1)));
    const after = ser(view.state.doc);
    console.log(JSON.stringify(md), JSON.stringify(before), JSON.stringify(after), view.state.doc.toString());
    await crepe.destroy();
  }
});
