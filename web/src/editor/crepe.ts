// The editor package's Crepe, built from only the features this program can switch on.
// The package's own class reaches every feature's code from its constructor, so the
// page would load math typesetting, its fonts' styles and the floating toolbars while
// they are off; its builder and per-feature modules take only what is used.

import { languages } from "@codemirror/language-data";
import type { CrepeConfig, CrepeFeature as PackageFeature } from "@milkdown/crepe";
import { CrepeBuilder } from "@milkdown/crepe/builder";
import { codeMirror } from "@milkdown/crepe/feature/code-mirror";
import { cursor } from "@milkdown/crepe/feature/cursor";
import { linkTooltip } from "@milkdown/crepe/feature/link-tooltip";
import { listItem } from "@milkdown/crepe/feature/list-item";
import { placeholder } from "@milkdown/crepe/feature/placeholder";
import { table } from "@milkdown/crepe/feature/table";

// The package's feature names; its enum lives in the module this one keeps out.
const FEATURE_NAMES = {
  CodeMirror: "code-mirror",
  ListItem: "list-item",
  LinkTooltip: "link-tooltip",
  Cursor: "cursor",
  ImageBlock: "image-block",
  BlockEdit: "block-edit",
  Toolbar: "toolbar",
  Placeholder: "placeholder",
  Table: "table",
  Latex: "latex",
  TopBar: "top-bar",
  AI: "ai",
} as const satisfies Record<keyof typeof PackageFeature, `${PackageFeature}`>;
const CrepeFeature = FEATURE_NAMES as unknown as typeof PackageFeature;
type CrepeFeature = PackageFeature;

type FeatureConfigs = NonNullable<CrepeConfig["featureConfigs"]>;
type Loader = (crepe: CrepeBuilder, configs: FeatureConfigs) => void;

// In the package's order of loading; each is on unless switched off, as there.
const CARRIED: ReadonlyArray<readonly [CrepeFeature, Loader]> = [
  [CrepeFeature.Cursor, (c, f) => c.addFeature(cursor, f[CrepeFeature.Cursor])],
  [CrepeFeature.ListItem, (c, f) => c.addFeature(listItem, f[CrepeFeature.ListItem])],
  [CrepeFeature.LinkTooltip, (c, f) => c.addFeature(linkTooltip, f[CrepeFeature.LinkTooltip])],
  [CrepeFeature.Placeholder, (c, f) => c.addFeature(placeholder, f[CrepeFeature.Placeholder])],
  // The package's default code-block settings: every language it knows. Its dark theme
  // is left out, since the editor sets its own theme before the first block is drawn.
  [
    CrepeFeature.CodeMirror,
    (c, f) => c.addFeature(codeMirror, { languages, ...f[CrepeFeature.CodeMirror] }),
  ],
  [CrepeFeature.Table, (c, f) => c.addFeature(table, f[CrepeFeature.Table])],
];

export class Crepe extends CrepeBuilder {
  static Feature = CrepeFeature;

  constructor({ features = {}, featureConfigs = {}, ...config }: CrepeConfig = {}) {
    super(config);
    const carried = new Set(CARRIED.map(([feature]) => feature));
    for (const [feature, on] of Object.entries(features) as [CrepeFeature, boolean | undefined][])
      if (on && !carried.has(feature))
        throw new Error(`The editor feature "${feature}" is not part of this build`);
    for (const [feature, load] of CARRIED)
      if (features[feature] ?? true) load(this, featureConfigs);
  }
}
