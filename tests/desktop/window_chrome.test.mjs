// The undecorated main window under a real window manager, driven with the
// pointer as a user would: moving, resizing, the caption buttons, the snap
// overlay over the maximise button.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Session, scratchHome, findWindow, until } from './driver.mjs';

let home;
let session;
let window;

const xdotool = (...args) => execFileSync('xdotool', args.map(String));

function geometry() {
  const info = execFileSync('xwininfo', ['-id', window.id], { encoding: 'utf8' });
  const read = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return {
    x: read('Absolute upper-left X'),
    y: read('Absolute upper-left Y'),
    width: read('Width'),
    height: read('Height'),
    mapped: /Map State: IsViewable/.test(info),
  };
}

function netState() {
  return execFileSync('xprop', ['-id', window.id, '_NET_WM_STATE'], { encoding: 'utf8' });
}

// Presses at `from` and nudges the pointer until the window manager has taken
// over (the window changes), then moves the rest of the way by `by` and
// releases. Answers the window as it was when the window manager took over.
async function drag(from, by) {
  xdotool('mousemove', from.x, from.y);
  await until(() => {
    const [x, y] = execFileSync('xdotool', ['getmouselocation', '--shell'], { encoding: 'utf8' })
      .match(/X=(\d+)\nY=(\d+)/)
      .slice(1)
      .map(Number);
    return x === from.x && y === from.y;
  }, 'the pointer is in place');
  const start = geometry();
  xdotool('mousedown', 1);
  let pointer = { ...from };
  const sign = { x: Math.sign(by.x), y: Math.sign(by.y) };
  const taken = await until(() => {
    pointer = { x: pointer.x + sign.x, y: pointer.y + sign.y };
    xdotool('mousemove', pointer.x, pointer.y);
    const g = geometry();
    return (g.x !== start.x || g.y !== start.y || g.width !== start.width || g.height !== start.height) && g;
  }, 'the window follows the pointer');
  const followed = { ...pointer };
  const steps = 10;
  for (let i = 1; i <= steps; i++)
    xdotool('mousemove', followed.x + Math.round((by.x * i) / steps), followed.y + Math.round((by.y * i) / steps));
  xdotool('mouseup', 1);
  return taken;
}

// Where an element of the page lies on the screen (the web view fills the window).
async function onScreen(css, dx = 0.5, dy = 0.5) {
  const rect = await session.execute(
    'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };',
    [css],
  );
  const g = geometry();
  return { x: Math.round(g.x + rect.x + rect.w * dx), y: Math.round(g.y + rect.y + rect.h * dy) };
}

before(async () => {
  home = scratchHome();
  session = await Session.start({ env: home.env });
  await session.waitFor("document.title.endsWith(' — Quorvane') && !!document.getElementById('frame-tb-quorvane-controls')");
  window = findWindow(await session.execute('return document.title;'));
  assert.ok(window, 'no window titled by the page');
  await until(() => geometry().mapped, 'the window is shown');
});

after(async () => {
  await session?.close();
  home?.remove();
});

test('dragging the empty part of the tab strip moves the window', async () => {
  const taken = await drag(await onScreen('.titlebar-drag-space'), { x: 120, y: 80 });
  const near = (a, b) => Math.abs(a - b) <= 2;
  await until(() => {
    const g = geometry();
    return near(g.x, taken.x + 120) && near(g.y, taken.y + 80) && g.width === taken.width && g.height === taken.height;
  }, 'the window has moved with the pointer, at its size');
});

test('dragging the bottom-right corner resizes the window', async () => {
  const start = geometry();
  const taken = await drag({ x: start.x + start.width - 2, y: start.y + start.height - 2 }, { x: -100, y: -60 });
  const near = (a, b) => Math.abs(a - b) <= 2;
  await until(() => {
    const g = geometry();
    return near(g.width, taken.width - 100) && near(g.height, taken.height - 60) && g.x === start.x && g.y === start.y;
  }, 'the window has shrunk with the pointer, in place');
});

test('a double click on the drag space maximises the window and another restores it', async () => {
  const start = geometry();
  const point = await onScreen('.titlebar-drag-space');
  xdotool('mousemove', point.x, point.y);
  xdotool('click', '--repeat', 2, '--delay', 80, 1);
  await until(() => netState().includes('_NET_WM_STATE_MAXIMIZED_HORZ'), 'the window is maximised');
  await session.waitFor('!!document.querySelector(\'[aria-label="Restore window"]\')');
  const again = await onScreen('.titlebar-drag-space');
  xdotool('mousemove', again.x, again.y);
  xdotool('click', '--repeat', 2, '--delay', 80, 1);
  await until(() => !netState().includes('_NET_WM_STATE_MAXIMIZED'), 'the window is restored');
  await until(() => geometry().width === start.width, 'the window has its size back');
});

test('pointer input over the maximise button goes through the overlay to the page', async () => {
  await session.execute(`
    window.__snapEvents = [];
    for (const name of ['mousemove', 'mouseenter', 'mouseleave', 'mousedown', 'mouseup', 'click'])
      window.__KESTI_INTERNALS__.listen('kesti-frame://snap/' + name, (e) => window.__snapEvents.push([name, e.payload]));
  `);
  const button = await onScreen('[aria-label="Maximize window"]');
  xdotool('mousemove', button.x, button.y);
  await session.waitFor('window.__snapEvents.some(([n]) => n === "mouseenter")');
  await session.waitFor('document.querySelector(\'[aria-label="Maximize window"]\').classList.contains("snap-hovered")');
  xdotool('click', 1);
  await until(() => netState().includes('_NET_WM_STATE_MAXIMIZED_HORZ'), 'the overlay click maximises');
  const events = await session.execute('return window.__snapEvents;');
  const names = events.map(([n]) => n).filter((n, i, all) => n !== 'mousemove' || all[i - 1] !== 'mousemove');
  assert.deepEqual(names.slice(0, 5), ['mousemove', 'mouseenter', 'mousedown', 'mouseup', 'click']);
  const [x, y] = events[0][1];
  const g = geometry();
  assert.ok(x > 0 && x < g.width && y >= 0 && y < 39, `mousemove at ${x},${y}`);

  // Moving away (the window is maximised now, the button elsewhere) ends the hover.
  xdotool('mousemove', 400, 500);
  await session.waitFor('window.__snapEvents.some(([n]) => n === "mouseleave")');
  await session.waitFor('!document.querySelector(".snap-hovered")');
  await session.waitFor('!!document.querySelector(\'[aria-label="Restore window"]\')');
  const restore = await onScreen('[aria-label="Restore window"]');
  xdotool('mousemove', restore.x, restore.y);
  xdotool('click', 1);
  await until(() => !netState().includes('_NET_WM_STATE_MAXIMIZED'), 'the overlay click restores');
});

test('the minimise button minimises the real window', async () => {
  const button = await onScreen('[aria-label="Minimize window"]');
  xdotool('mousemove', button.x, button.y);
  xdotool('click', 1);
  await until(() => netState().includes('_NET_WM_STATE_HIDDEN') && !geometry().mapped, 'the window is minimised');
  xdotool('windowmap', window.id);
  xdotool('windowactivate', '--sync', window.id);
  await until(() => geometry().mapped, 'the window is shown again');
});

test('the close button closes the real window', async () => {
  const button = await onScreen('[aria-label="Close window"]');
  xdotool('mousemove', button.x, button.y);
  xdotool('click', 1);
  await until(() => {
    try {
      execFileSync('xwininfo', ['-id', window.id], { stdio: 'ignore' });
      return false;
    } catch {
      return true;
    }
  }, 'the window is gone');
});
