// List items drawn without a component framework: the package's view mounts an
// application per item and sanitises its icon each time, which costs seconds in a long
// document. The elements and classes are the package's, so its styles and ours apply.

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
    const wrapper = document.createElement("div");
    wrapper.className = "label-wrapper";
    wrapper.contentEditable = "false";
    this.icon = document.createElement("span");
    wrapper.append(this.icon);
    wrapper.addEventListener("pointerdown", this.toggleChecked);
    const children = document.createElement("div");
    children.className = "children";
    this.contentDOM = document.createElement("div");
    this.contentDOM.setAttribute("data-content-dom", "true");
    this.contentDOM.className = "content-dom";
    children.append(this.contentDOM);
    this.item.append(wrapper, children);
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
    const className = `milkdown-icon label${readonly ? " readonly" : ""} ${labelClass(this.node)}`;
    if (className !== this.drawn.className) this.icon.className = className;
    if (icon !== this.drawn.icon) {
      if (icon) this.icon.replaceChildren(iconContent(icon));
      else this.icon.replaceChildren();
    }
    this.drawn = { icon, className };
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
