// Several real windows: a second window with its own page, closed through the close protocol.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { Session, scratchHome, windowTree, alive, poll, until, programPid } from './driver.mjs';

const ACTIVE_EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const END = '\uE010';

function storeRows(home, sql) {
  const store = join(home.env.XDG_CONFIG_HOME, 'app.quorvane.desktop', 'quorvane.sqlite');
  return execFileSync('sqlite3', [store, sql], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
}

async function handles(session) {
  return session.request('GET', `/session/${session.id}/window/handles`);
}

test('"new_window" opens a second window with its own page; closing it leaves the first and the store consistent', async () => {
  const home = scratchHome();
  const session = await Session.start({ env: home.env });
  try {
    await session.waitFor("document.title.endsWith(' — Quorvane')");
    const first = await session.request('GET', `/session/${session.id}/window`);
    assert.deepEqual(await session.invoke('new_window'), { ok: 'quorvane-2' });

    // The new window's page is a page of its own, under its own label.
    let all = [];
    for (let i = 0; i < 100 && all.length < 2; i++) {
      all = await handles(session);
      if (all.length < 2) await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(all.length, 2, 'the second window did not appear');
    const second = all.find((h) => h !== first);
    await session.request('POST', `/session/${session.id}/window`, { handle: second });
    await session.waitFor("document.title.endsWith(' — Quorvane') && window.__KESTI_INTERNALS__.metadata.currentWindow.label === 'quorvane-2'");
    const listed = await session.invoke('list_windows');
    assert.deepEqual(listed.ok.map((w) => [w.label, w.number]), [['main', 1], ['quorvane-2', 2]]);

    // Its page stores a checkpoint, then the window leaves through the protocol.
    const restored = await session.invoke('restore_session');
    const empty = { documents: [], activeId: '', layout: null };
    assert.deepEqual(await session.invoke('checkpoint_session', { session: empty, epoch: restored.ok.epoch }), { ok: null });
    assert.ok(storeRows(home, 'SELECT label FROM window_recovery').includes('quorvane-2'));
    const begun = await session.invoke('begin_window_close', { session: empty, epoch: restored.ok.epoch });
    assert.equal(begun.ok.needsPrompt, false);
    // The window is destroyed before the answer can come back; the page is gone with it.
    // The call is made after the script has returned, and a result lost with the window
    // is not a failure: what follows checks the outcome.
    try {
      await session.execute(
        "const token = arguments[0]; setTimeout(() => window.__KESTI_INTERNALS__.invoke('finish_window_close', { token })); return true;",
        [begun.ok.token],
      );
    } catch (error) {
      if (!/Could not parse script result|no such window/i.test(String(error?.message))) throw error;
    }

    for (let i = 0; i < 100 && (await handles(session)).length > 1; i++) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await handles(session), [first]);
    await session.request('POST', `/session/${session.id}/window`, { handle: first });
    const after = await session.invoke('list_windows');
    assert.deepEqual(after.ok.map((w) => w.label), ['main']);
    assert.ok(!storeRows(home, 'SELECT label FROM window_recovery').includes('quorvane-2'));
    // The first window's page still works against the store.
    const mainRestore = await session.invoke('restore_session');
    assert.deepEqual(
      await session.invoke('checkpoint_session', { session: mainRestore.ok.session ?? empty, epoch: mainRestore.ok.epoch }),
      { ok: null },
    );
    assert.deepEqual(storeRows(home, 'SELECT label FROM window_recovery'), ['main']);
  } finally {
    await session.close();
    home.remove();
  }
});

// The second window and the switch to it; answers the first window's handle and the second's.
async function openSecondWindow(session) {
  const first = await session.request('GET', `/session/${session.id}/window`);
  assert.deepEqual(await session.invoke('new_window'), { ok: 'quorvane-2' });
  const all = await until(async () => {
    const now = await handles(session);
    return now.length >= 2 && now;
  }, 'the second window appears');
  const second = all.find((h) => h !== first);
  await session.request('POST', `/session/${session.id}/window`, { handle: second });
  await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
  return { first, second };
}

test('a window destroyed outside the close protocol leaves the lists, keeps its stored session, and Exit still ends the program', async () => {
  const home = scratchHome();
  const session = await Session.start({ env: home.env });
  try {
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    const pid = programPid(session);
    await session.click(await session.element(`${ACTIVE_EDITOR} > :last-child`));
    await session.sendKeys(await session.element(ACTIVE_EDITOR), `${END}Kept for recovery`);
    await until(() => storeRows(home, "SELECT payload FROM window_recovery WHERE label = 'main'").some((r) => r.includes('Kept for recovery')),
      'the first window stores its draft');
    await openSecondWindow(session);

    // "main" goes by the shell's own road, not through its page's close flow.
    assert.deepEqual(await session.invoke('plugin:window|destroy', { label: 'main' }), { ok: null });
    await until(async () => (await handles(session)).length === 1, 'the first window goes');
    await until(async () => {
      const listed = await session.invoke('list_windows');
      return JSON.stringify(listed.ok?.map((w) => w.label)) === '["quorvane-2"]';
    }, 'the hub forgets the destroyed window');

    // "main" sorts first; the walk must go on to the window that is left, which ends the program.
    assert.deepEqual(await session.invoke('request_exit'), { ok: null });
    assert.ok(await poll(() => !alive(pid), 20000), 'Exit did not end the program');
    assert.ok(storeRows(home, "SELECT payload FROM window_recovery WHERE label = 'main'").some((r) => r.includes('Kept for recovery')));
  } finally {
    await session.close();
    home.remove();
  }
});

// The program's real windows: GDK's 10 x 10 leader window shares the class and is left out.
function programWindows() {
  return windowTree()
    .split('\n')
    .filter((l) => l.includes(': ("quorvane" "Quorvane")'))
    .map((l) => ({ id: l.trim().split(/\s+/)[0], size: l.match(/(\d+)x(\d+)\+/) }))
    .filter((w) => Number(w.size[1]) > 10 || Number(w.size[2]) > 10)
    .map((w) => w.id);
}

test('every window carries the application icon, the 32 x 32 image of the icon group', async () => {
  // The image's pixels as _NET_WM_ICON holds them: width, height, then one ARGB number per pixel.
  const ico = new URL('../../resources/windows/icons/icon.ico', import.meta.url).pathname;
  const rgba = execFileSync('convert', [`${ico}[2]`, '-depth', '8', 'rgba:-']);
  const expected = [32, 32];
  for (let i = 0; i < rgba.length; i += 4)
    expected.push(((rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]) >>> 0);
  assert.equal(expected.length, 2 + 32 * 32);

  const home = scratchHome();
  const session = await Session.start({ env: home.env });
  try {
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`);
    await openSecondWindow(session);
    const windows = await until(() => {
      const found = programWindows();
      return found.length === 2 && found;
    }, () => `two program windows in\n${windowTree()}`);
    for (const id of windows) {
      const property = execFileSync('xprop', ['-id', id, '-notype', '32c', '_NET_WM_ICON'], { encoding: 'utf8' });
      const values = property.slice(property.indexOf('=') + 1).split(',').map((v) => Number(v.trim()));
      assert.deepEqual(values.slice(0, 2), [32, 32], `window ${id}: ${property.slice(0, 80)}`);
      assert.deepEqual(values, expected, `window ${id}`);
    }
  } finally {
    await session.close();
    home.remove();
  }
});
