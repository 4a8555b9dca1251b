import "./testing/domShims";
import { CrepeFeature } from "@milkdown/crepe";
import { afterEach, describe, expect, it } from "vitest";
import { Crepe } from "./crepe";

let crepe: Crepe | undefined;
afterEach(async () => {
  await crepe?.destroy();
  crepe = undefined;
});

const OFF = {
  [CrepeFeature.AI]: false,
  [CrepeFeature.Latex]: false,
  [CrepeFeature.ImageBlock]: false,
  [CrepeFeature.TopBar]: false,
  [CrepeFeature.Toolbar]: false,
  [CrepeFeature.BlockEdit]: false,
};

describe("the editor package with only the carried features", () => {
  it("names its features as the package does", () => {
    expect({ ...Crepe.Feature }).toEqual({ ...CrepeFeature });
  });

  it("loads the features that are on and draws their blocks", async () => {
    const root = document.createElement("div");
    document.body.append(root);
    crepe = new Crepe({
      root,
      defaultValue: "```js\nlet a;\n```\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\n- item\n",
      features: OFF,
    });
    await crepe.create();
    expect(root.querySelector(".milkdown-code-block")).not.toBeNull();
    expect(root.querySelector(".milkdown-table-block")).not.toBeNull();
    expect(root.querySelector(".milkdown-list-item-block")).not.toBeNull();
    root.remove();
  });

  it("leaves out a feature that is switched off", async () => {
    const root = document.createElement("div");
    crepe = new Crepe({
      root,
      defaultValue: "```js\nlet a;\n```\n",
      features: { ...OFF, [CrepeFeature.CodeMirror]: false },
    });
    await crepe.create();
    expect(root.querySelector(".milkdown-code-block")).toBeNull();
    expect(root.querySelector("pre")).not.toBeNull();
  });

  it("refuses a feature it does not carry", () => {
    expect(() => new Crepe({ features: { [CrepeFeature.Latex]: true } })).toThrow(
      'The editor feature "latex" is not part of this build',
    );
  });
});
