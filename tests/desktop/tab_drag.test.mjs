// A tab dragged with the real pointer from one window onto the other's title bar.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Session, scratchHome, findWindow, windowTree, until } from './driver.mjs';

let home;
let session;
// The main window's X id: both windows carry the same title, so it is found while it is alone.
let mainId;

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

function geometry(id) {
  let info;
  try {
    info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return { mapped: false }; // gone between the listing and this look
  }
  const read = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y'), width: read('Width'), height: read('Height'), mapped: /IsViewable/.test(info) };
}

// Failing, it says what the page and the windows held.
const untilShown = (check, what) => until(check, async () => `${what}; ${await pageState()}`);

// Every mapped program window but the tab preview, by X id.
function programWindows() {
  return windowTree()
    .split('\n')
    .filter((l) => l.includes('("quorvane"') && !l.includes('"Quorvane tab preview"'))
    .map((l) => ({ id: l.trim().split(/\s+/)[0], ...geometry(l.trim().split(/\s+/)[0]) }))
    .filter((w) => w.mapped && w.width > 100);
}

// What the page and the hub show, for a failure's message.
async function pageState() {
  try {
    const message = await session.execute("return document.querySelector('.document-message')?.textContent ?? '';");
    const pointer = await session.execute('return window.__pointerLog;');
    return `message "${message}", pointer ${JSON.stringify(pointer)}, tabs ${JSON.stringify(await tabsOf())}, previews ${JSON.stringify(previewWindows())}`;
  } catch (failure) {
    return String(failure);
  }
}

function previewWindows() {
  return windowTree()
    .split('\n')
    .filter((l) => l.includes('"Quorvane tab preview"'))
    .map((l) => geometry(l.trim().split(/\s+/)[0]))
    .filter((w) => w.mapped);
}

async function placed(id, x, y) {
  xdotool('windowmove', '--sync', id, x, y);
  xdotool('windowsize', '--sync', id, 700, 420);
  return untilShown(() => {
    const g = geometry(id);
    return g.x === x && g.y === y && g.width === 700 && g;
  }, `window ${id} is at ${x},${y}`);
}

// Where the middle of the tab lies on the screen, in the window at `box`.
async function tabOnScreen(id, box) {
  const rect = await session.execute(
    "const r = document.querySelector(`.document-tab[data-tab-id='${arguments[0]}'] [role=tab]`).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };",
    [id],
  );
  return { x: Math.round(box.x + rect.x), y: Math.round(box.y + rect.y) };
}

// Presses at `from`, moves to `to` in steps and waits for the preview there before releasing.
async function dragWithPointer(from, to) {
  xdotool('mousemove', from.x, from.y);
  xdotool('mousedown', 1);
  const steps = 20;
  for (let i = 1; i <= steps; i++)
    xdotool('mousemove', Math.round(from.x + ((to.x - from.x) * i) / steps), Math.round(from.y + ((to.y - from.y) * i) / steps));
  // The preview sits just below and right of the pointer.
  await untilShown(() => {
    const [p] = previewWindows();
    return p && p.x === to.x + 14 && p.y === to.y + 18;
  }, 'the preview follows the pointer');
  xdotool('mouseup', 1);
  await untilShown(() => previewWindows().length === 0, 'the preview is gone');
}

const tabIds = () => session.execute("return [...document.querySelectorAll('.document-tab')].map((t) => t.dataset.tabId);");

const tabsOf = async () => {
  const listed = await session.invoke('list_windows');
  return Object.fromEntries(listed.ok.map((w) => [w.label, w.tabs.map((t) => t.id)]));
};

before(async () => {
  home = scratchHome();
  session = await Session.start({ env: home.env });
  await session.waitFor("document.title.endsWith(' — Quorvane') && document.querySelectorAll('.document-tab').length === 1");
  await session.execute(
    "window.__pointerLog = []; for (const n of ['pointerdown', 'pointerup', 'pointercancel', 'lostpointercapture', 'blur']) window.addEventListener(n, (e) => window.__pointerLog.push(`${n} ${e.clientX},${e.clientY}`), true);",
  );
  mainId = findWindow(await session.execute('return document.title;')).id;
  for (const count of [2, 3]) {
    await session.execute("document.querySelector('.new-tab').click();");
    await session.waitFor(`document.querySelectorAll('.document-tab').length === ${count}`);
  }
});

after(async () => {
  await session?.close();
  home?.remove();
});

test('a tab dragged with the pointer onto the other window moves there; the preview follows it and goes', async () => {
  const mainBox = await placed(mainId, 20, 40);
  assert.deepEqual(await session.invoke('new_window'), { ok: 'quorvane-2' });
  const second = await untilShown(() => programWindows().find((w) => w.id !== mainId), 'the second window is shown');
  const secondBox = await placed(second.id, 820, 300);
  // Its page listens to the drop once its editor stands; the driver looks there, then comes back.
  const first = await session.request('GET', `/session/${session.id}/window`);
  const other = await untilShown(async () => (await session.request('GET', `/session/${session.id}/window/handles`)).find((h) => h !== first), 'the second page exists');
  await session.request('POST', `/session/${session.id}/window`, { handle: other });
  await session.waitFor("window.__KESTI_INTERNALS__.metadata.currentWindow.label === 'quorvane-2' && document.querySelector('section[role=tabpanel]:not([hidden]) .ProseMirror')");
  await session.request('POST', `/session/${session.id}/window`, { handle: first });
  await untilShown(async () => (await tabsOf())['quorvane-2']?.length === 1, 'the second window reports its tab');

  const moving = (await tabIds())[1];
  // The other window's strip, right of its one tab and left of its caption buttons.
  await dragWithPointer(await tabOnScreen(moving, mainBox), { x: secondBox.x + 400, y: secondBox.y + 20 });

  await untilShown(async () => {
    const tabs = await tabsOf();
    return tabs['quorvane-2']?.includes(moving) && !tabs.main.includes(moving) && tabs.main.length === 2;
  }, 'the tab has moved to the other window');
  await session.waitFor(`document.querySelectorAll('.document-tab').length === 2 && !document.querySelector('.document-tab.dragging')`);
});

test('a tab let go outside every window opens a new window there holding only that tab', async () => {
  const mainBox = geometry(mainId);
  const known = new Set(programWindows().map((w) => w.id));
  const moving = (await tabIds())[0];
  const drop = { x: 300, y: 560 };
  await dragWithPointer(await tabOnScreen(moving, mainBox), drop);

  const made = await untilShown(async () => {
    const tabs = await tabsOf();
    const label = Object.keys(tabs).find((l) => l !== 'main' && l !== 'quorvane-2');
    return label && tabs[label].length === 1 && tabs[label][0] === moving && !tabs.main.includes(moving) && label;
  }, `a new window holds the tab ${moving}`);
  assert.equal(made, 'quorvane-3');
  const opened = await untilShown(() => programWindows().find((w) => !known.has(w.id)), 'the new window is shown');
  assert.deepEqual([opened.x, opened.y], [drop.x - 80, drop.y - 18]);
  await session.waitFor("document.querySelectorAll('.document-tab').length === 1");
});
