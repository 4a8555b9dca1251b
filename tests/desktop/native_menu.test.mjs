// Menus that do not fit below their opener come up as native GTK menus in the real
// program, with real pointer and keyboard input.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, scratchHome, findWindow, until } from './driver.mjs';

let home;
let session;
let window;

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

function geometry(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const read = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y'), width: read('Width'), height: read('Height'), mapped: /IsViewable/.test(info) };
}

const topLevels = () => execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' }).match(/0x[0-9a-f]+/g);

// Geometry of a window that may go while it is asked (a tooltip, a closing menu): null then.
function geometryIfThere(id) {
  try {
    return geometry(id);
  } catch {
    return null;
  }
}

// A mapped top-level window that was not there before: a popup menu.
function newMenuWindow(before) {
  return topLevels()
    .filter((id) => !before.has(id))
    .map((id) => ({ id, ...geometryIfThere(id) }))
    .find((w) => w.mapped && w.width > 50 && w.height > 50);
}

// The rows of ink in a window's picture, grouped into bands, with each band's leftmost inked
// column (the menu's border left out).
function inkBands(id) {
  const { width, height } = geometry(id);
  const rgb = execFileSync('import', ['-window', id, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  const at = (x, y) => {
    const i = (y * width + x) * 3;
    return [rgb[i], rgb[i + 1], rgb[i + 2]];
  };
  const background = at(Math.floor(width / 2), 4);
  const ink = (x, y) => at(x, y).reduce((sum, c, k) => sum + Math.abs(c - background[k]), 0) > 60;
  const bands = [];
  let band = null;
  for (let y = 4; y < height - 4; y++) {
    let left = -1;
    for (let x = 4; x < width - 4 && left < 0; x++) if (ink(x, y)) left = x;
    if (left < 0) {
      band = null;
      continue;
    }
    if (!band) bands.push((band = { top: y, rows: 0, left }));
    band.rows++;
    band.left = Math.min(band.left, left);
  }
  return bands.filter((b) => b.rows > 3); // separators are thin
}

before(async () => {
  home = scratchHome();
  // A file opened at start-up is a recent file, with an ampersand in its name.
  const file = join(home.root, 'a&b.md');
  writeFileSync(file, '# Ampersand\n');
  session = await Session.start({ env: home.env, args: [file] });
  await session.waitFor("document.title.endsWith(' — Quorvane') && !!document.querySelector('.file-menu summary')");
  await session.waitFor("document.querySelector('.recent-list button')?.textContent === 'a&b.md'");
  window = findWindow(await session.execute('return document.title;'));
  assert.ok(window);
  await until(() => geometry(window.id).mapped, 'the window is shown');
  // A short window: the File menu's entries cannot fit below its summary.
  xdotool('windowsize', window.id, 900, 320);
  await session.waitFor('window.innerHeight <= 330');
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

const activeTab = () => session.execute('return document.querySelector(".document-tab.active [role=tab]").textContent;');

async function openFileMenu(before) {
  const summary = await summaryOnScreen();
  xdotool('mousemove', summary.x, summary.y);
  xdotool('click', 1);
  const menu = await until(() => newMenuWindow(before), 'a native menu is shown');
  return { menu, summary };
}

test('the File menu opened in a short window is a native menu with icons whose chosen entry runs', async () => {
  const tabs = await session.execute('return document.querySelectorAll(".document-tab").length;');
  const before = new Set(topLevels());
  const { menu, summary } = await openFileMenu(before);
  // Its top-left corner at the summary's bottom-left; no HTML menu opened.
  assert.ok(Math.abs(menu.x - summary.left) <= 4 && Math.abs(menu.y - summary.bottom) <= 4,
    `menu at ${menu.x},${menu.y}, summary's bottom-left at ${summary.left},${summary.bottom}`);
  assert.equal(await session.execute('return document.querySelectorAll("details[open]").length;'), 0);
  // Icons drawn: "New tab" has one and starts further left than "Save all", which has none.
  const bands = inkBands(menu.id);
  assert.ok(bands.length >= 12, `${bands.length} rows of ink`);
  const lefts = bands.map((b) => b.left);
  assert.ok(Math.max(...lefts) - lefts[0] >= 14, `leftmost ink by row: ${lefts.join(' ')}`);

  // The first entry, "New tab", from the keyboard.
  xdotool('key', 'Down');
  xdotool('key', 'Return');
  await session.waitFor(`document.querySelectorAll(".document-tab").length === ${tabs + 1}`);
  await until(() => !newMenuWindow(before), 'the menu is gone');
  assert.match(await activeTab(), /^Untitled/);
});

test('"Recent Files" is a native submenu whose entry shows the ampersand and opens the file', async () => {
  const before = new Set(topLevels());
  const { menu } = await openFileMenu(before);
  // New tab, New window, Open…, Recent Files; then into the submenu.
  for (let i = 0; i < 4; i++) xdotool('key', 'Down');
  xdotool('key', 'Right');
  const submenu = await until(() => {
    const shown = topLevels().filter((id) => !before.has(id) && id !== menu.id).map((id) => ({ id, ...geometryIfThere(id) }));
    return shown.find((w) => w.mapped && w.width > 20);
  }, 'the submenu is shown');
  assert.ok(submenu.x >= menu.x + menu.width - 8, `submenu at ${submenu.x}, menu's right edge at ${menu.x + menu.width}`);
  xdotool('key', 'Return');
  await session.waitFor('document.querySelector(".document-tab.active [role=tab]").textContent.startsWith("a&b.md")');
  await until(() => !newMenuWindow(before), 'the menus are gone');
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

test('an access key chooses its entry in a native menu', async () => {
  const before = new Set(topLevels());
  const answer = session.invoke('plugin:menu|popup', {
    items: [
      { id: 'alpha', text: '&Alpha' },
      { id: 'tools', text: 'R&&D tools' },
      { id: 'beta', text: 'snake_case &Beta' },
    ],
    x: 20,
    y: 60,
  });
  await until(() => newMenuWindow(before), 'a native menu is shown');
  xdotool('key', 'b');
  assert.deepEqual(await answer, { ok: 'beta' });
  await until(() => !newMenuWindow(before), 'the menu is gone');
});
