// Runs the built title-bar scripts (read from the file named first) in jsdom:
// on the application's own markup and on a plain page. Prints what went wrong
// and exits non-zero on the first failed check.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import assert from 'node:assert/strict';

const web = new URL('../../web/package.json', import.meta.url);
const { JSDOM } = createRequire(web)('jsdom');
const script = readFileSync(process.argv[2], 'utf8');

function page(body) {
  const dom = new JSDOM(`<!doctype html><html><body>${body}</body></html>`, { runScripts: 'outside-only', pretendToBeVisual: true });
  const { window } = dom;
  const calls = [];
  const listeners = [];
  window.__KESTI__ = {
    window: {
      label: 'main',
      minimize: async () => calls.push('minimize'),
      toggleMaximize: async () => calls.push('toggleMaximize'),
      close: async () => calls.push('close'),
      isMaximized: async () => false,
      listen: (event) => (listeners.push(event), Promise.resolve(() => {})),
      onResized: () => Promise.resolve(() => {}),
    },
  };
  window.eval(script);
  return { window, document: window.document, calls, listeners };
}

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

// Our page: the root is the title bar and holds a reserved control id.
{
  const { document, listeners } = page('<div id="root" data-kesti-frame-tb><span id="frame-tb-bootstrap" hidden></span></div>');
  await wait(30);
  assert.equal(document.body.children.length, 1, 'no element is added to our page');
  assert.equal(document.querySelectorAll('button').length, 0, 'no button on our page');
  assert.equal(document.querySelectorAll('[data-kesti-drag-region]').length, 0);
  assert.deepEqual(listeners, [], 'no overlay listeners on our page');
}

// A plain page: one bar first in the body with the drag region and three buttons.
{
  const { window, document, calls, listeners } = page('<p>text</p>');
  await wait(30);
  const bars = document.querySelectorAll('[data-kesti-frame-tb]');
  assert.equal(bars.length, 1);
  const bar = bars[0];
  assert.equal(document.body.firstElementChild, bar);
  assert.equal(bar.style.height, '39px');
  assert.equal(bar.style.position, 'fixed');
  assert.equal(bar.getAttribute('role'), 'group');
  assert.equal(bar.getAttribute('aria-label'), 'Window controls');
  assert.ok(bar.firstElementChild.hasAttribute('data-kesti-drag-region'));
  const buttons = [...bar.querySelectorAll('button')];
  assert.deepEqual(buttons.map((b) => b.id), ['frame-tb-minimize', 'frame-tb-maximize', 'frame-tb-close']);
  for (const b of buttons) {
    assert.equal(b.style.width, '46px');
    assert.equal(b.style.height, '39px');
  }
  assert.deepEqual(buttons.map((b) => b.getAttribute('aria-label')), ['Minimize window', 'Maximize window', 'Close window']);
  assert.ok(listeners.includes('kesti-frame://snap/click'));

  // Evaluated again on the next page-load notice: still one bar and three buttons.
  window.eval(script);
  await wait(30);
  assert.equal(document.querySelectorAll('[data-kesti-frame-tb]').length, 1);
  assert.equal(document.querySelectorAll('button').length, 3);

  // Clicks on the maximise button within 200 ms of an action count once.
  let now = 10_000;
  window.Date.now = () => now;
  const maximize = buttons[1];
  maximize.click();
  now += 150;
  maximize.click();
  await wait(20);
  assert.deepEqual(calls, ['toggleMaximize']);
  await wait(130);  // the lock is released 100 ms after the action settled
  now += 60;
  maximize.click();
  assert.deepEqual(calls, ['toggleMaximize', 'toggleMaximize']);
  buttons[2].click();
  assert.equal(calls.at(-1), 'close');
}
console.log('title-bar scripts: ok');
