// Menus that do not fit below their opener come up as native GTK menus in the real
// program, with real pointer and keyboard input.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Session, scratchHome, findWindow } from './driver.mjs';

let home;
let session;
let window;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

function geometry(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const read = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y'), width: read('Width'), height: read('Height'), mapped: /IsViewable/.test(info) };
}

async function until(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}`);
    await sleep(50);
  }
}

const topLevels = () => execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' }).match(/0x[0-9a-f]+/g);

// A mapped top-level window that was not there before: a popup menu.
function newMenuWindow(before) {
  return topLevels()
    .filter((id) => !before.has(id))
    .map((id) => ({ id, ...geometry(id) }))
    .find((w) => w.mapped && w.width > 50 && w.height > 50);
}

before(async () => {
  home = scratchHome();
  session = await Session.start({ env: home.env });
  await session.waitFor("document.title.endsWith(' — Quorvane') && !!document.querySelector('.file-menu summary')");
  window = findWindow(await session.execute('return document.title;'));
  assert.ok(window);
  await until(() => geometry(window.id).mapped, 'the window is shown');
  // A short window: the File menu's entries cannot fit below its summary.
  xdotool('windowsize', window.id, 900, 320);
  await session.waitFor('window.innerHeight <= 330');
  // Record what the page hands the shell for its native menus.
  await session.execute(`
    const internals = window.__KESTI_INTERNALS__;
    const invoke = internals.invoke.bind(internals);
    window.__shellCalls = [];
    internals.invoke = (command, args) => {
      if (/^plugin:(menu|image|resources)\\|/.test(command)) window.__shellCalls.push({ command, args });
      return invoke(command, args);
    };`);
});

after(async () => {
  await session?.close();
  home?.remove();
});

async function summaryOnScreen() {
  const box = await session.execute(
    'const r = document.querySelector(".file-menu summary").getBoundingClientRect(); return { x: r.left, bottom: r.bottom, cx: r.left + r.width / 2, cy: r.top + r.height / 2 };',
  );
  const g = geometry(window.id);
  return { left: g.x + box.x, bottom: g.y + box.bottom, x: Math.round(g.x + box.cx), y: Math.round(g.y + box.cy) };
}

test('the File menu opened in a short window is a native menu whose chosen entry runs', async () => {
  const tabs = await session.execute('return document.querySelectorAll(".document-tab").length;');
  const before = new Set(topLevels());
  const summary = await summaryOnScreen();
  xdotool('mousemove', summary.x, summary.y);
  xdotool('click', 1);
  const menu = await until(() => newMenuWindow(before), 'a native menu is shown');
  // Its top-left corner at the summary's bottom-left.
  assert.ok(Math.abs(menu.x - summary.left) <= 4 && Math.abs(menu.y - summary.bottom) <= 4,
    `menu at ${menu.x},${menu.y}, summary's bottom-left at ${summary.left},${summary.bottom}`);
  assert.equal(await session.execute('return document.querySelectorAll("details[open]").length;'), 0);

  const calls = await session.execute('return window.__shellCalls;');
  const made = calls.find((c) => c.command === 'plugin:menu|new');
  const texts = made.args.items.map((i) => i.text ?? '—');
  assert.deepEqual(texts.slice(0, 3), ['New tab', 'New window', 'Open…']);
  const submenu = (name) => made.args.items.find((i) => i.text === name);
  assert.deepEqual(submenu('Recent Files').items.map((i) => i.text ?? '—'), ['No recent files', '—', 'Clear history']);
  assert.deepEqual(submenu('Merge All Tabs To').items, [{ text: 'No other windows', enabled: false }]);
  // The icons are drawn: pixels that are not all transparent.
  const images = calls.filter((c) => c.command === 'plugin:image|new');
  assert.ok(images.length >= 5, `${images.length} icons`);
  for (const { args } of images) {
    assert.equal(args.rgba.length, 16 * 16 * 4);
    assert.ok(args.rgba.some((byte, i) => i % 4 === 3 && byte > 0), 'an icon has visible pixels');
  }

  // The first entry, "New tab", from the keyboard.
  xdotool('key', 'Down');
  xdotool('key', 'Return');
  await session.waitFor(`document.querySelectorAll(".document-tab").length === ${tabs + 1}`);
  await until(() => !newMenuWindow(before), 'the menu is gone');
  // Everything made for the menu is released.
  await session.waitFor(`(() => {
    const made = window.__shellCalls.filter((c) => /\\|new$/.test(c.command)).length;
    return window.__shellCalls.filter((c) => c.command === 'plugin:resources|close').length === made;
  })()`);
});

test('Escape dismisses the native menu and runs nothing', async () => {
  const tabs = await session.execute('return document.querySelectorAll(".document-tab").length;');
  const before = new Set(topLevels());
  const summary = await summaryOnScreen();
  xdotool('mousemove', summary.x, summary.y);
  xdotool('click', 1);
  await until(() => newMenuWindow(before), 'a native menu is shown');
  xdotool('key', 'Escape');
  await until(() => !newMenuWindow(before), 'the menu is gone');
  // The page stays usable and nothing was chosen.
  assert.equal(await session.execute('return document.querySelectorAll(".document-tab").length;'), tabs);
  assert.equal(await session.execute('return document.querySelectorAll("details[open]").length;'), 0);
});
