// Markup in the shape the workspace and the editor render, so the stylesheet can be seen
// and measured before those components exist on the page.
import type { Page } from "playwright-core";

export const WORKSPACE_MARKUP = `
<div class="quorvane-app fixture-app">
  <header class="quorvane-tabs">
    <button class="titlebar-icon" aria-label="Window menu">Q</button>
    <span class="window-number">#2</span>
    <div role="tablist" aria-label="Documents">
      <div class="document-tab active"><button role="tab">notes.md</button><button class="close-tab"><svg class="toolbar-icon" viewBox="0 0 18 18"><path d="m4 4 10 10M14 4 4 14" fill="none" stroke="currentColor"/></svg></button></div>
      <div class="document-tab"><button role="tab">plan.md<span> ●</span></button><button class="close-tab"><svg class="toolbar-icon" viewBox="0 0 18 18"><path d="m4 4 10 10M14 4 4 14" fill="none" stroke="currentColor"/></svg></button></div>
    </div>
    <button class="new-tab">+</button>
    <div class="titlebar-drag-space"></div>
    <button class="all-tabs-button">⌄</button>
    <div class="window-controls" id="frame-tb-quorvane-controls"><button>–</button><button>▢</button><button class="window-close">✕</button></div>
  </header>
  <div class="document-message" role="alert"><span>The file was saved, but recent history could not be updated: disk full</span><button aria-label="Dismiss message">×</button></div>
  <div class="document-panels"><section role="tabpanel">
    <div class="quorvane-shell">
      <div class="quorvane-toolbar" role="toolbar">
        <div class="quorvane-menus"><details class="tool-menu fixture-tool-menu" name="quorvane-menu"><summary>Edit</summary><div class="tool-menu-items"><button>Undo</button></div></details></div>
        <span class="quorvane-divider"></span>
        <div class="formatting-tools">
          <details class="style-menu"><summary>Style ⌄</summary></details>
          <button class="icon-button" aria-pressed="true"><svg class="toolbar-icon" viewBox="0 0 18 18"><path d="M6 3h5a3 3 0 0 1 0 6H6zm0 6h6a3 3 0 0 1 0 6H6z" fill="none" stroke="currentColor"/></svg></button>
          <button class="icon-button" disabled><svg class="toolbar-icon" viewBox="0 0 18 18"><path d="M8 3h6M4 15h6M11 3 7 15" fill="none" stroke="currentColor"/></svg></button>
        </div>
      </div>
      <div class="search-panel" role="search"><div class="search-row"><input placeholder="Find" value="quick"><button>↑</button><button>↓</button><button>×</button></div>
        <div class="search-options"><label><input type="checkbox">Match case</label><span role="status">2 matches</span></div></div>
      <div class="editor-and-outline">
        <aside class="outline-panel left outline-wrap" style="width: 220px">
          <header><span>Table of Content</span><button class="outline-wrap-toggle" aria-pressed="true">↩</button><button>×</button></header>
          <nav><button class="outline-heading level-1" style="padding-left: 12px">Weekly notes</button><button class="outline-heading level-2" style="padding-left: 26px">Tasks</button></nav>
          <div class="outline-resizer" role="separator"></div>
        </aside>
        <main class="quorvane-workspace">
          <div class="quorvane-canvas" style="--editor-font: &quot;Segoe UI&quot;, sans-serif; --editor-size: 16px; --editor-scale: 1; --editor-weight: 400; --editor-style: normal; --editor-leading: 1.5">
            <aside class="line-number-gutter" aria-hidden="true"><span style="top: 12px; height: 40px">1</span><span style="top: 52px; height: 24px">2</span></aside>
            <div class="milkdown"><div class="ProseMirror" contenteditable="true">
              <h1>Weekly notes</h1>
              <p>The <span class="search-match">quick</span> brown fox, a <span class="spelling-error">mispeled</span> word and <code>inline code</code>.</p>
              <h2>Tasks</h2>
              <ul><div class="milkdown-list-item-block"><li class="list-item"><div class="label-wrapper" data-label="bullet"><span class="milkdown-icon label bullet">⦿</span></div><div class="children"><p>First bullet</p></div></li></div></ul>
              <ol><div class="milkdown-list-item-block"><li class="list-item"><div class="label-wrapper" data-label="ordered"><span class="milkdown-icon label ordered">1.</span></div><div class="children"><p>First step</p></div></li></div><div class="milkdown-list-item-block"><li class="list-item"><div class="label-wrapper" data-label="ordered"><span class="milkdown-icon label ordered">2.</span></div><div class="children"><p>Second step</p></div></li></div></ol>
              <ol start="7"><div class="milkdown-list-item-block"><li class="list-item"><div class="label-wrapper" data-label="ordered"><span class="milkdown-icon label ordered">7.</span></div><div class="children"><p>Seventh step</p></div></li></div></ol>
              <blockquote><p>A quoted line.</p></blockquote>
              <div class="milkdown-code-block"><div class="tools">tools</div><div class="cm-editor"><div class="cm-scroller"><div class="cm-content"><div class="cm-line"><span style="color: var(--code-keyword)">const</span> x = <span style="color: var(--code-number)">1</span>;</div></div></div></div></div>
            </div></div>
          </div>
        </main>
      </div>
      <footer class="quorvane-status"><div class="status-document"><span>Ln 1, Col 1</span><span>1,234 characters</span></div><div class="status-meta"><button>100%</button><span>UTF-8</span><span>CRLF</span></div></footer>
    </div>
  </section></div>
</div>`;

export const PAGE_SETUP_MARKUP = `
<dialog class="quorvane-dialog minimal-page-setup fixture-page-setup">
  <h2>Page setup</h2>
  <div class="page-setup-layout">
    <div><div class="page-margins"><label>Left<input type="number"></label><label>Right<input type="number"></label></div></div>
    <div class="page-preview"><div class="mini-page"><span>Header</span><span>Quorvane</span><span>Footer</span></div></div>
  </div>
  <div class="dialog-actions"><button>Cancel</button><button class="primary">OK</button></div>
</dialog>`;

/** Adds the fixture beside the application's root, leaving the application untouched. */
export async function addWorkspaceFixture(
  page: Page,
  markup = WORKSPACE_MARKUP,
): Promise<void> {
  await page.evaluate((html) => {
    const holder = document.createElement("div");
    holder.className = "fixture";
    holder.innerHTML = html;
    document.body.append(holder);
  }, markup);
}
