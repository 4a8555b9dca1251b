// Search in code blocks. A code block is its own small editor, which draws none of the
// outer editor's decorations and takes the focus whenever the outer selection enters it.
// Here the package's code block view is wrapped so that the search highlights inside it
// are drawn by the inner editor, and a search step selects a match there without moving
// the keyboard focus into it.

import { RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
import { Decoration as CodeDecoration, EditorView as CodeView } from "@codemirror/view";
import { nodeViewCtx } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import { codeBlockSchema } from "@milkdown/kit/preset/commonmark";
import type { Node } from "@milkdown/kit/prose/model";
import type {
  Decoration,
  DecorationSource,
  NodeView,
  NodeViewConstructor,
} from "@milkdown/kit/prose/view";
import { $view } from "@milkdown/kit/utils";

/** The spec that marks the search plug-in's decorations. */
export const SEARCH_MATCH_SPEC = { searchMatch: true } as const;
/** The same for the selected match. */
export const CURRENT_MATCH_SPEC = { searchMatch: true, current: true } as const;

interface Range {
  from: number;
  to: number;
  current: boolean;
}

const setMatches = StateEffect.define<Range[]>();
const searchMark = CodeDecoration.mark({ class: "search-match" });
const currentMark = CodeDecoration.mark({ class: "search-match search-current" });

/** The inner editor's extension that draws the given matches. */
export const codeBlockSearchMarks = StateField.define({
  create: () => CodeDecoration.none,
  update(marks, transaction) {
    for (const effect of transaction.effects) {
      if (!effect.is(setMatches)) continue;
      const builder = new RangeSetBuilder<CodeDecoration>();
      const length = transaction.state.doc.length;
      for (const { from, to, current } of effect.value)
        if (from < to && to <= length) builder.add(from, to, current ? currentMark : searchMark);
      return builder.finish();
    }
    return marks.map(transaction.changes);
  },
  provide: (field) => CodeView.decorations.from(field),
});

// A search step is under way: the code block takes the selection but not the focus.
let searchStepping = false;

/** Runs `step` so that a match it selects in a code block does not take the focus. */
export function withoutCodeBlockFocus<T>(step: () => T): T {
  searchStepping = true;
  try {
    return step();
  } finally {
    searchStepping = false;
  }
}

function matchesIn(inner: DecorationSource | undefined): Range[] {
  const ranges: Range[] = [];
  inner?.forEachSet((set) => {
    for (const decoration of set.find() as Decoration[]) {
      const spec = decoration.spec as { searchMatch?: boolean; current?: boolean };
      if (spec.searchMatch)
        ranges.push({ from: decoration.from, to: decoration.to, current: spec.current === true });
    }
  });
  return ranges.sort((a, b) => a.from - b.from);
}

function sameRanges(a: Range[], b: Range[]): boolean {
  return (
    a.length === b.length &&
    a.every(
      (range, i) => range.from === b[i]?.from && range.to === b[i]?.to && range.current === b[i]?.current,
    )
  );
}

// What the wrapper reaches of the package's view; the names are the package's own.
interface PackageCodeBlock extends NodeView {
  cm?: CodeView;
  initialized: boolean;
  updating: boolean;
  initializeCodeMirror(): void;
  setSelection(anchor: number, head: number, root: Document | ShadowRoot): void;
  update(node: Node, decorations: readonly Decoration[], inner: DecorationSource): boolean;
}

function wrap(block: PackageCodeBlock, initial: DecorationSource): NodeView {
  let matches = matchesIn(initial);
  const draw = () => {
    if (block.initialized && block.cm) block.cm.dispatch({ effects: setMatches.of(matches) });
  };
  const initialize = block.initializeCodeMirror.bind(block);
  block.initializeCodeMirror = () => {
    const before = block.initialized;
    initialize();
    if (!before) draw();
  };
  const update = block.update.bind(block);
  block.update = (node, decorations, inner) => {
    if (!update(node, decorations, inner)) return false;
    const next = matchesIn(inner);
    if (!sameRanges(next, matches)) {
      matches = next;
      draw();
    }
    return true;
  };
  const setSelection = block.setSelection.bind(block);
  block.setSelection = (anchor, head, root) => {
    if (!searchStepping) {
      setSelection(anchor, head, root);
      return;
    }
    block.initializeCodeMirror();
    if (!block.cm) return;
    block.updating = true;
    try {
      block.cm.dispatch({ selection: { anchor, head }, scrollIntoView: true });
    } finally {
      block.updating = false;
    }
  };
  draw();
  return block;
}

/** Takes the code blocks' place after the package's features, wrapping the package's view. */
export const codeBlockSearchView = $view(codeBlockSchema.node, (ctx: Ctx) => {
  let packageView: NodeViewConstructor | undefined;
  const factory: NodeViewConstructor = (node, view, getPos, decorations, inner) => {
    packageView ??= ctx
      .get(nodeViewCtx)
      .find(([id, candidate]) => id === codeBlockSchema.node.id && candidate !== factory)?.[1];
    if (packageView === undefined) throw new Error("The code block view is missing");
    const made = packageView(node, view, getPos, decorations, inner);
    return wrap(made as unknown as PackageCodeBlock, inner);
  };
  return factory;
});
