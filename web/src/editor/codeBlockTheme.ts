import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { tags } from "@lezer/highlight";

// Colours come from the stylesheet's variables, so code blocks follow the theme switch
// without rebuilding the editors.
const colours = EditorView.theme({
  "&": { color: "var(--text)", backgroundColor: "var(--code-background)" },
  ".cm-gutters": {
    color: "var(--muted)",
    backgroundColor: "var(--code-background)",
  },
  ".cm-activeLine, .cm-activeLineGutter": { backgroundColor: "transparent" },
  ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--text)" },
  ".cm-selectionBackground, &.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground":
    { backgroundColor: "var(--code-selection)" },
});

const syntax = HighlightStyle.define([
  { tag: tags.keyword, color: "var(--code-keyword)" },
  { tag: [tags.string, tags.regexp], color: "var(--code-string)" },
  { tag: [tags.number, tags.bool, tags.null], color: "var(--code-number)" },
  { tag: tags.comment, color: "var(--code-comment)", fontStyle: "italic" },
  {
    tag: [
      tags.function(tags.variableName),
      tags.function(tags.propertyName),
      tags.typeName,
      tags.tagName,
    ],
    color: "var(--code-function)",
  },
]);

export const codeBlockTheme = [colours, syntaxHighlighting(syntax)];
