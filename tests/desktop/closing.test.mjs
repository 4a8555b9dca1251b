// Closing windows for real: every road runs the page's close flow.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { Session, scratchHome, findWindow, alive, poll, programPid } from './driver.mjs';

const ACTIVE_EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const END = '\uE010';
const ended = (pid, timeoutMs = 20000) => poll(() => !alive(pid), timeoutMs);

async function typeAtEnd(session, text) {
  await session.click(await session.element(`${ACTIVE_EDITOR} > :last-child`));
  await session.sendKeys(await session.element(ACTIVE_EDITOR), `${END}${text}`);
}

test('text typed just before the window is closed with Alt+F4 comes back at the next start', async () => {
  const home = scratchHome();
  try {
    let session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    const window = findWindow(await session.execute('return document.title;'));
    assert.ok(window, 'no window');
    execFileSync('xdotool', ['windowactivate', '--sync', window.id]);
    const pid = programPid(session);
    await typeAtEnd(session, 'Closed right away');
    // Well inside the checkpoint writer's delay: only the close flow can store it.
    execFileSync('xdotool', ['key', 'alt+F4']);
    assert.ok(await ended(pid), 'the program did not end after its last window closed');
    await session.close();

    session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.textContent.includes('Closed right away')`);
    await session.close();
  } finally {
    home.remove();
  }
});

function position(windowId) {
  const out = execFileSync('xdotool', ['getwindowgeometry', windowId], { encoding: 'utf8' });
  const [, x, y] = out.match(/Position: (-?\d+),(-?\d+)/);
  return [Number(x), Number(y)];
}

async function positionBecomes(windowId, expected, timeoutMs = 20000) {
  let seen;
  await poll(() => {
    seen = position(windowId);
    return seen[0] === expected[0] && seen[1] === expected[1];
  }, timeoutMs);
  return seen;
}

test('a window closed where the user put it opens there again at the next start', async () => {
  const home = scratchHome();
  try {
    let session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    let window = findWindow(await session.execute('return document.title;'));
    assert.ok(window, 'no window');
    const pid = programPid(session);
    execFileSync('xdotool', ['windowmove', '--sync', window.id, '310', '170']);
    assert.deepEqual(await positionBecomes(window.id, [310, 170]), [310, 170]);
    // The close flow hides the window before it stores the session.
    execFileSync('xdotool', ['windowactivate', '--sync', window.id]);
    execFileSync('xdotool', ['key', 'alt+F4']);
    assert.ok(await ended(pid), 'the program did not end after its last window closed');
    await session.close();

    session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    window = findWindow(await session.execute('return document.title;'));
    assert.ok(window, 'no window after the restart');
    assert.deepEqual(await positionBecomes(window.id, [310, 170]), [310, 170]);
    await session.close();
  } finally {
    home.remove();
  }
});

test('a maximised window comes back maximised, and restoring it puts it where it stood before', async () => {
  const home = scratchHome();
  try {
    let session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    let window = findWindow(await session.execute('return document.title;'));
    assert.ok(window, 'no window');
    const pid = programPid(session);
    execFileSync('xdotool', ['windowmove', '--sync', window.id, '310', '170']);
    assert.deepEqual(await positionBecomes(window.id, [310, 170]), [310, 170]);
    // The place it is restored to is the one stored before it was maximised.
    const store = join(home.env.XDG_CONFIG_HOME, 'app.quorvane.desktop', 'quorvane.sqlite');
    const storedAt = () =>
      execFileSync('sqlite3', ['-readonly', store, 'SELECT payload FROM window_recovery'], { encoding: 'utf8' });
    await poll(() => storedAt().includes('"x":310,"y":170'), 20000);
    assert.match(storedAt(), /"x":310,"y":170/);
    await session.click(await session.element('button[aria-label="Maximize window"]'));
    await session.waitFor(`document.querySelector('button[aria-label="Restore window"]')`);
    execFileSync('xdotool', ['windowactivate', '--sync', window.id]);
    execFileSync('xdotool', ['key', 'alt+F4']);
    assert.ok(await ended(pid), 'the program did not end after its last window closed');
    await session.close();

    session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    await session.waitFor(`document.querySelector('button[aria-label="Restore window"]')`);
    window = findWindow(await session.execute('return document.title;'));
    assert.ok(window, 'no window after the restart');
    await session.click(await session.element('button[aria-label="Restore window"]'));
    assert.deepEqual(await positionBecomes(window.id, [310, 170]), [310, 170]);
    await session.close();
  } finally {
    home.remove();
  }
});

test('exit with two windows asks about the modified tab, then the last window closes and keeps its tab', async () => {
  const home = scratchHome();
  try {
    let session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    const first = await session.request('GET', `/session/${session.id}/window`);
    const pid = programPid(session);
    await typeAtEnd(session, 'First window draft');
    assert.deepEqual(await session.invoke('new_window'), { ok: 'quorvane-2' });
    let handles = [];
    await poll(async () => (handles = await session.request('GET', `/session/${session.id}/window/handles`)).length >= 2, 10000);
    const second = handles.find((h) => h !== first);
    await session.request('POST', `/session/${session.id}/window`, { handle: second });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    await typeAtEnd(session, 'Second window draft');
    await session.waitFor(`document.title.startsWith('● ')`);

    // The walk starts with "main": it prompts, since another window stays open.
    await session.request('POST', `/session/${session.id}/window`, { handle: first });
    await session.waitFor(`document.title.startsWith('● ')`);
    await session.execute("window.__KESTI_INTERNALS__.invoke('request_exit', {}); return true;");
    await session.waitFor(`document.querySelector('dialog[open] #window-close-title')`);
    assert.deepEqual(
      await session.execute("return [...document.querySelectorAll('dialog[open] .closing-files li')].map((li) => li.textContent);"),
      ['First window draft.md'],
    );
    const dontSave = await session.element('dialog[open] .dialog-actions button:nth-child(2)');
    await session.click(dontSave);

    // The second window is the last one now: it closes without asking and the program ends.
    assert.ok(await ended(pid), 'the exit walk did not end the program');
    await session.close();

    session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.textContent.includes('Second window draft')`);
    const names = await session.execute("return [...document.querySelectorAll('.document-tab [role=tab]')].map((t) => t.textContent);");
    assert.equal(names.length, 1, JSON.stringify(names));
    await session.close();
  } finally {
    home.remove();
  }
});
