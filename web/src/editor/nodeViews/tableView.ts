// Tables drawn without a component framework: the package's view mounts an application
// per table with drag handles, alignment and add buttons (about 50 elements a table,
// 5,300 of 45,500 in the 1 MiB sample), and the browser's work per selection change
// and per layout grows with the element count. Rows, columns and alignment are edited through
// the table menu's commands; the classes are the package's, so its styles apply.

import { tableSchema } from "@milkdown/kit/preset/gfm";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { NodeView, ViewMutationRecord } from "@milkdown/kit/prose/view";
import { $view } from "@milkdown/kit/utils";

export class TableView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private node: ProseNode;

  constructor(node: ProseNode) {
    this.node = node;
    this.dom = document.createElement("div");
    this.dom.className = "milkdown-table-block";
    const wrapper = document.createElement("div");
    wrapper.className = "table-wrapper";
    const table = document.createElement("table");
    table.className = "children";
    this.contentDOM = document.createElement("tbody");
    this.contentDOM.setAttribute("data-content-dom", "true");
    this.contentDOM.className = "content-dom";
    table.append(this.contentDOM);
    wrapper.append(table);
    this.dom.append(wrapper);
  }

  update(node: ProseNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    return true;
  }

  ignoreMutation(mutation: ViewMutationRecord): boolean {
    if (mutation.type === "selection") return false;
    if (mutation.target === this.contentDOM && mutation.type === "attributes") return true;
    return !this.contentDOM.contains(mutation.target);
  }
}

/** Replaces the package's table view; registered after the package's features. */
export const tableView = $view(tableSchema.node, () => (node) => new TableView(node));
