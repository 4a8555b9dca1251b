// The window menu, the drop-target test and the tab preview of the real program
// under a window manager, with real pointer input.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Session, scratchHome, findWindow, windowTree, until } from './driver.mjs';

let home;
let session;
let window;

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

function geometry(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const read = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y'), width: read('Width'), height: read('Height'), mapped: /IsViewable/.test(info) };
}

async function onScreen(css) {
  const rect = await session.execute(
    'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };',
    [css],
  );
  const g = geometry(window.id);
  return { x: Math.round(g.x + rect.x), y: Math.round(g.y + rect.y) };
}

const maximized = () =>
  execFileSync('xprop', ['-id', window.id, '_NET_WM_STATE'], { encoding: 'utf8' }).includes('_NET_WM_STATE_MAXIMIZED_HORZ');

// Top-level windows named as the preview's.
function previewWindows() {
  return windowTree()
    .split('\n')
    .filter((l) => l.includes('"Quorvane tab preview"'))
    .map((l) => l.trim().split(/\s+/)[0]);
}

before(async () => {
  home = scratchHome();
  session = await Session.start({ env: home.env });
  await session.waitFor("document.title.endsWith(' — Quorvane') && !!document.querySelector('.titlebar-icon')");
  window = findWindow(await session.execute('return document.title;'));
  assert.ok(window);
  await until(() => geometry(window.id).mapped, 'the window is shown');
});

after(async () => {
  await session?.close();
  home?.remove();
});

test('the drop target names the real window under the pointer', async () => {
  const strip = await onScreen('.titlebar-drag-space');
  xdotool('mousemove', strip.x, strip.y);
  const over = await session.invoke('tab_drop_target');
  const g = geometry(window.id);
  assert.equal(over.ok.target, 'main');
  assert.equal(over.ok.titleBar, true);
  assert.equal(over.ok.outside, false);
  assert.equal(over.ok.x, strip.x - g.x);
  assert.deepEqual([over.ok.screenX, over.ok.screenY], [strip.x, strip.y]);

  // Below the window, on the bare root window.
  xdotool('mousemove', g.x + 10, Math.min(g.y + g.height + 20, 990));
  const outside = await session.invoke('tab_drop_target');
  assert.equal(outside.ok.target, null);
  assert.equal(outside.ok.outside, true);
});

test('the preview follows the pointer and a click passes through it to the window below', async () => {
  const start = await onScreen('.titlebar-drag-space');
  xdotool('mousemove', start.x - 200, start.y + 200);
  assert.deepEqual(await session.invoke('start_tab_preview', { title: 'notes "draft".md', dark: false }), { ok: null });
  const [preview] = await until(() => previewWindows().length === 1 && previewWindows(), 'the preview window exists');
  const at = (x, y) => until(() => {
    const p = geometry(preview);
    return p.mapped && p.x === x + 14 && p.y === y + 18 && p;
  }, `the preview is at ${x + 14},${y + 18}`);
  await at(start.x - 200, start.y + 200);
  xdotool('mousemove', start.x - 100, start.y + 250);
  const placed = await at(start.x - 100, start.y + 250);
  assert.equal(placed.width, 260);
  assert.equal(placed.height, 46);

  // Press and release inside the preview's rectangle: the page beneath gets them.
  await session.execute('window.__clicks = []; document.addEventListener("mousedown", (e) => window.__clicks.push([e.screenX, e.screenY]));');
  const inside = { x: placed.x + 30, y: placed.y + 20 };
  xdotool('mousemove', inside.x, inside.y, 'click', 1);
  await session.waitFor('window.__clicks.length === 1');

  assert.deepEqual(await session.invoke('stop_tab_preview'), { ok: null });
  await until(() => previewWindows().length === 0, 'the preview is gone');
});

test('the window menu opens at the icon and its Maximize maximises the real window', async () => {
  assert.equal(maximized(), false);
  const windowsBefore = new Set(execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' }).match(/0x[0-9a-f]+/g));
  const icon = await onScreen('.titlebar-icon');
  xdotool('mousemove', icon.x, icon.y);
  xdotool('click', 1);
  // The menu is a new top-level window whose corner is at the pointer.
  const menu = await until(() => {
    const found = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' })
      .match(/0x[0-9a-f]+/g)
      .filter((id) => !windowsBefore.has(id))
      .map((id) => ({ id, ...geometry(id) }))
      .filter((w) => w.mapped && w.width > 50);
    return found[0];
  }, 'the menu is shown');
  assert.ok(Math.abs(menu.x - icon.x) <= 4 && Math.abs(menu.y - icon.y) <= 4, `menu at ${menu.x},${menu.y}, pointer at ${icon.x},${icon.y}`);
  // Restore is greyed on a window that is not maximised: Move, Size, Minimize, Maximize.
  for (let i = 0; i < 4; i++) xdotool('key', 'Down');
  xdotool('key', 'Return');
  await until(maximized, 'the window is maximised');
});
