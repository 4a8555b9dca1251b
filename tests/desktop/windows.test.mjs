// Several real windows: a second window with its own page, closed through the close protocol.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { Session, scratchHome, alive, poll, until, programPid } from './driver.mjs';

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
