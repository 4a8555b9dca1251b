// List items drawn without a component framework: the package's view mounts an
// application per item and sanitises its icon each time, which costs seconds in a long
// document. The classes are the package's, so its styles and ours apply; each item has
// as few elements as its label needs, since the browser's first layout of a long
// document costs by the element: bullets and numbers are drawn by the stylesheet (the
// package's bullet icon is six elements that the stylesheet hides), only task boxes
// keep their icon, and the children are the content element itself.

import {
  listItemBlockConfig,
  type ListItemBlockConfig,
} from "@milkdown/kit/component/list-item-block";
import type { Ctx } from "@milkdown/kit/ctx";
import { listItemSchema } from "@milkdown/kit/preset/commonmark";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView, NodeView, ViewMutationRecord } from "@milkdown/kit/prose/view";
import { $view } from "@milkdown/kit/utils";
import DOMPurify from "dompurify";

// The configured icons are a handful of fixed texts: each is sanitised and parsed
// once, and an item gets a copy of the parsed icon.
const parsed = new Map<string, HTMLTemplateElement>();

function iconContent(icon: string): Node {
  let template = parsed.get(icon);
  if (template === undefined) {
    template = document.createElement("template");
    template.innerHTML = DOMPurify.sanitize(icon.trim());
    parsed.set(icon, template);
  }
  return template.content.cloneNode(true);
}

function labelClass(node: ProseNode): string {
  const { checked, listType } = node.attrs as { checked: boolean | null; listType: string };
  if (checked == null) return listType === "bullet" ? "bullet" : "ordered";
  return checked ? "checked" : "unchecked";
}

export class ListItemView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private readonly item: HTMLElement;
  private readonly wrapper: HTMLElement;
  private readonly icon: HTMLElement;
  private node: ProseNode;
  private drawn = { icon: "", className: "" };

  constructor(
    node: ProseNode,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
    private readonly renderLabel: ListItemBlockConfig["renderLabel"],
  ) {
    this.node = node;
    this.dom = document.createElement("div");
    this.dom.className = "milkdown-list-item-block";
    this.item = document.createElement("li");
    this.item.className = "list-item";
    this.wrapper = document.createElement("div");
    this.wrapper.className = "label-wrapper";
    this.wrapper.contentEditable = "false";
    this.icon = document.createElement("span");
    this.wrapper.append(this.icon);
    this.wrapper.addEventListener("pointerdown", this.toggleChecked);
    this.contentDOM = document.createElement("div");
    this.contentDOM.setAttribute("data-content-dom", "true");
    this.contentDOM.className = "children content-dom";
    this.item.append(this.wrapper, this.contentDOM);
    this.dom.append(this.item);
    this.draw();
  }

  private readonly toggleChecked = (event: Event) => {
    const { checked } = this.node.attrs as { checked: boolean | null };
    if (checked == null) return;
    event.stopPropagation();
    event.preventDefault();
    if (!this.view.editable) return;
    const position = this.getPos();
    if (position === undefined) return;
    if (!this.view.hasFocus()) this.view.focus();
    this.view.dispatch(this.view.state.tr.setNodeAttribute(position, "checked", !checked));
  };

  private draw(): void {
    const { attrs } = this.node;
    const readonly = !this.view.editable;
    const icon = this.renderLabel({
      label: String(attrs.label ?? ""),
      listType: String(attrs.listType ?? ""),
      checked: attrs.checked as boolean | null,
      readonly,
    });
    const kind = labelClass(this.node);
    const className = `milkdown-icon label${readonly ? " readonly" : ""} ${kind}`;
    if (className !== this.drawn.className) {
      this.icon.className = className;
      this.wrapper.dataset.label = kind;
    }
    // The stylesheet draws bullets; numbers stay text, for lists with a start number.
    const shown = kind === "bullet" ? "" : icon;
    if (shown !== this.drawn.icon) {
      if (kind === "ordered") this.icon.textContent = shown;
      else if (shown) this.icon.replaceChildren(iconContent(shown));
      else this.icon.replaceChildren();
    }
    this.drawn = { icon: shown, className };
  }

  update(node: ProseNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.draw();
    return true;
  }

  selectNode(): void {
    this.dom.classList.add("selected");
    this.item.classList.add("ProseMirror-selectednode");
  }

  deselectNode(): void {
    this.dom.classList.remove("selected");
    this.item.classList.remove("ProseMirror-selectednode");
  }

  ignoreMutation(mutation: ViewMutationRecord): boolean {
    if (mutation.type === "selection") return false;
    if (mutation.target === this.contentDOM && mutation.type === "attributes") return true;
    return !this.contentDOM.contains(mutation.target);
  }
}

/** Replaces the package's list item view; registered after the package's features. */
export const listItemView = $view(
  listItemSchema.node,
  (ctx: Ctx) => (node, view, getPos) =>
    new ListItemView(node, view, getPos, ctx.get(listItemBlockConfig.key).renderLabel),
);
