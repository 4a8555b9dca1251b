// The page as a user meets it in the real program, with real key and pointer events:
// outline jumps, menus and the outline panel in the tab order, the tab switcher's
// Shift, access keys in the close prompt, and submenus on hover.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, scratchHome, findWindow, until } from './driver.mjs';

const ACTIVE = 'section[role=tabpanel]:not([hidden])';
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

let home;
let session;
let window;

function geometry(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const read = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y'), mapped: /IsViewable/.test(info) };
}

// Sections with a heading each; a table in each, drawn taller in full than far away.
function sections(count, paragraphs) {
  const out = ['# Top'];
  for (let n = 0; n < count; n++) {
    out.push(`## Section ${n}`);
    for (let i = 0; i < paragraphs; i++) out.push(`Paragraph ${n}.${i} with some words that make the section long enough.`);
    out.push(`| Table ${n} | b |\n| - | - |\n| one | two |\n| three | four |`);
  }
  return `${out.join('\n\n')}\n`;
}

const files = { short: 'short.md', large: 'large.md', third: 'third.md' };

before(async () => {
  home = scratchHome();
  writeFileSync(join(home.root, files.short), sections(8, 6));
  writeFileSync(join(home.root, files.large), sections(240, 14));
  writeFileSync(join(home.root, files.third), '# Third\n\nA third note.\n');
  session = await Session.start({ env: home.env, args: Object.values(files).map((name) => join(home.root, name)) });
  await session.waitFor(`document.querySelectorAll('.document-tab').length === 3 && document.title.endsWith(' — Quorvane')`);
  window = findWindow(await session.execute('return document.title;'));
  assert.ok(window);
  await until(() => geometry(window.id).mapped, 'the window is shown');
  xdotool('windowactivate', '--sync', window.id);
});

after(async () => {
  await session?.close();
  home?.remove();
});

async function onScreen(css, index = 0) {
  const box = await session.execute(
    // Brought into its list's view first, as a user would scroll there.
    `const element = document.querySelectorAll(arguments[0])[arguments[1]];
     element.scrollIntoView({ block: 'nearest' });
     const r = element.getBoundingClientRect();
     return [r.left + r.width / 2, r.top + r.height / 2];`,
    [css, index],
  );
  const g = geometry(window.id);
  return [Math.round(g.x + box[0]), Math.round(g.y + box[1])];
}

async function clickOn(css, index = 0) {
  const [x, y] = await onScreen(css, index);
  xdotool('mousemove', x, y, 'click', 1);
}

async function showTab(name) {
  await clickOn('.document-tab [role=tab]', await session.execute(
    'return [...document.querySelectorAll(".document-tab [role=tab]")].findIndex((t) => t.textContent.startsWith(arguments[0]));', [name]));
  await session.waitFor(`document.querySelector('.document-tab.active [role=tab]')?.textContent.startsWith(${JSON.stringify(name)})`);
  await session.waitFor(`document.querySelector('${ACTIVE} .outline-heading')`);
}

// Where the heading is below the workspace's top, and whether the caret is in it, in view.
const landing = (text) =>
  session.execute(
    `const workspace = document.querySelector('${ACTIVE} .quorvane-workspace');
     const frame = workspace.getBoundingClientRect();
     // The message lines stay at the top of the workspace: the view starts below them.
     const area = { top: workspace.querySelector(':scope > .workspace-messages')?.getBoundingClientRect().bottom ?? frame.top, bottom: frame.bottom };
     const heading = [...document.querySelectorAll('${ACTIVE} .ProseMirror > h2')].find((h) => h.textContent === arguments[0]);
     const box = heading?.getBoundingClientRect();
     return { offset: box ? Math.round(box.top - area.top) || 0 : null,
              caretInView: !!box && heading.contains(getSelection().focusNode) && box.top > area.top - 1 && box.bottom < area.bottom + 1 };`,
    [text],
  );

for (const [kind, count] of [['short', 8], ['large', 240]]) {
  test(`outline jumps in a ${kind} note put the heading at the top, down and up, with the caret there`, async () => {
    await showTab(files[kind]);
    await clickOn(`${ACTIVE} .ProseMirror > p`);
    xdotool('key', 'ctrl+End');
    await session.waitFor(`document.querySelector('${ACTIVE} .quorvane-workspace').scrollTop > 100`);
    for (const index of [1, Math.ceil(count / 2), 2, count]) {
      await clickOn(`${ACTIVE} .outline-heading`, index);
      const text = `Section ${index - 1}`;
      // The last section cannot reach the top: the view ends with the document.
      const wanted = index === count ? undefined : 0;
      await until(async () => {
        const now = await landing(text);
        return now.caretInView && (wanted === undefined ? now.offset !== null && now.offset >= 0 : Math.abs(now.offset - wanted) <= 1);
      }, async () => `${text} lands at the top (${JSON.stringify(await landing(text))})`);
    }
  });
}

const activeDescription = () =>
  session.execute(
    `const a = document.activeElement;
     return { tag: a.tagName, className: a.className, text: (a.textContent ?? '').trim(), open: document.querySelectorAll('details[open]').length };`,
  );

test('a menu reached by Shift+Tab from the text takes its keys, and the outline is one stop on the way', async () => {
  await showTab(files.short);
  const text = await session.execute(`return document.querySelector('${ACTIVE} .ProseMirror').innerText;`);
  await clickOn(`${ACTIVE} .ProseMirror > p`);
  const stops = [];
  for (let i = 0; i < 60; i++) {
    xdotool('key', 'shift+Tab');
    const now = await activeDescription();
    stops.push(now.className);
    if (now.tag === 'SUMMARY' && now.text === 'File') break;
  }
  assert.equal((await activeDescription()).text, 'File', `the walk: ${stops.join(' | ')}`);
  assert.ok(stops.filter((name) => name.includes('outline-heading')).length <= 1, `the walk: ${stops.join(' | ')}`);
  xdotool('key', 'Return');
  await session.waitFor("document.querySelector('.file-menu').open");
  xdotool('key', 'Down');
  await until(async () => (await activeDescription()).text.startsWith('New tab'), 'Down goes to the first entry');
  xdotool('key', 'Tab', 'Tab', 'q', 'BackSpace');
  await until(async () => (await activeDescription()).text.startsWith('Open'), async () => `Tab walks the menu (${JSON.stringify(await activeDescription())})`);
  xdotool('key', 'shift+Tab');
  await until(async () => (await activeDescription()).text.startsWith('New window'), async () => `Shift+Tab walks back (${JSON.stringify(await activeDescription())})`);
  xdotool('key', 'Escape');
  await until(async () => { const now = await activeDescription(); return now.open === 0 && now.text === 'File'; }, 'Escape closes the menu onto its summary');
  assert.equal(await session.execute(`return document.querySelector('${ACTIVE} .ProseMirror').innerText;`), text);
  assert.ok(!(await session.execute('return document.title;')).startsWith('●'));
});

test('Ctrl+Shift+Tab opens the switcher backwards and Shift steps back inside it', async () => {
  await showTab(files.short);
  await clickOn(`${ACTIVE} .ProseMirror > p`);
  const focused = () => session.execute("return document.querySelector('.tab-navigator [data-focused=true]')?.textContent ?? null;");
  xdotool('keydown', 'ctrl');
  try {
    xdotool('key', 'shift+Tab');
    await until(async () => (await focused()) === files.third, async () => `the last tab is chosen (${await focused()})`);
    xdotool('key', 'shift+Tab');
    await until(async () => (await focused()) === files.large, async () => `one back (${await focused()})`);
    xdotool('key', 'Tab');
    await until(async () => (await focused()) === files.third, async () => `one on (${await focused()})`);
  } finally {
    xdotool('keyup', 'ctrl');
  }
  await session.waitFor(`!document.querySelector('.tab-navigator') && document.querySelector('.document-tab.active [role=tab]')?.textContent.startsWith('${files.third}')`);
});

test('Alt+C in the window-close prompt presses Cancel once', async () => {
  const own = scratchHome();
  const program = await Session.start({ env: own.env });
  try {
    const editor = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
    await program.waitFor(`document.querySelector('${editor}') && document.title.endsWith(' — Quorvane')`);
    const first = await program.request('GET', `/session/${program.id}/window`);
    assert.deepEqual(await program.invoke('new_window'), { ok: 'quorvane-2' });
    const handles = await until(async () => {
      const all = await program.request('GET', `/session/${program.id}/window/handles`);
      return all.length >= 2 && all;
    }, 'the second window opens');
    await program.request('POST', `/session/${program.id}/window`, { handle: handles.find((h) => h !== first) });
    await program.waitFor(`document.querySelector('${editor}') && document.title.endsWith(' — Quorvane')`);
    await program.click(await program.element(`${editor} > :last-child`));
    await program.sendKeys(await program.element(editor), '\uE010Draft');
    await program.waitFor("document.title.startsWith('● ')");
    const second = findWindow(await program.execute('return document.title;'));
    assert.ok(second);
    xdotool('windowactivate', '--sync', second.id);
    xdotool('key', 'alt+F4');
    await program.waitFor("document.querySelector('dialog[open] #window-close-title')");
    xdotool('key', 'alt+c');
    await program.waitFor("!document.querySelector('dialog[open]')");
    // A later round trip to the host: a second Cancel's answer would come before it.
    assert.ok((await program.invoke('list_windows')).ok.length === 2);
    assert.equal(await program.execute("return document.querySelector('.document-message')?.textContent ?? '';"), '');
    assert.ok((await program.execute('return document.title;')).startsWith('● '));
  } finally {
    await program.close();
    own.remove();
    // The shared window takes the keys and clicks again.
    xdotool('windowactivate', '--sync', window.id);
  }
});

test('a submenu opens when the mouse rests on its entry and closes when it rests on another', async () => {
  await clickOn('.file-menu > summary');
  await session.waitFor("document.querySelector('.file-menu').open");
  const recent = "[...document.querySelectorAll('.file-menu details.window-submenu')].find((d) => d.textContent.startsWith('Recent Files'))";
  const [x, y] = await onScreen('.file-menu details.window-submenu > summary');
  xdotool('mousemove', x - 4, y, 'mousemove', x, y);
  await session.waitFor(`${recent}.open`);
  const [sx, sy] = await onScreen('.file-menu-items > button:nth-of-type(4)');
  xdotool('mousemove', sx, sy - 2, 'mousemove', sx, sy);
  await session.waitFor(`!${recent}.open && document.querySelector('.file-menu').open`);
  xdotool('key', 'Escape');
  await session.waitFor("!document.querySelector('details[open]')");
});
