// Sessions survive a killed process; a second launch hands its files to the running one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { writeFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import { Session, scratchHome, binary } from './driver.mjs';

function programPid(session) {
  return Number(execFileSync('pgrep', ['-P', String(session.driver.pid)], { encoding: 'utf8' }).trim().split('\n')[0]);
}

const document = {
  id: '6f0c7a52-3d1b-4c8e-9f3a-0d2e5b7c9a11',
  path: null,
  name: 'Untitled',
  markdown: '# Draft\n\nnot saved yet',
  savedMarkdown: '',
  encoding: 'UTF-8',
  lineEnding: 'LF',
  savedLineEnding: null,
  diskRevision: null,
};

test('a checkpointed session comes back after the program is killed', async () => {
  const home = scratchHome();
  try {
    let session = await Session.start({ env: home.env });
    const restored = await session.invoke('restore_session');
    assert.deepEqual(restored, { ok: { session: null, epoch: 0 } });
    const stored = await session.invoke('checkpoint_session', {
      session: { documents: [document], activeId: document.id, layout: null },
      epoch: 0,
    });
    assert.deepEqual(stored, { ok: null });
    process.kill(programPid(session), 'SIGKILL');
    await session.close();

    session = await Session.start({ env: home.env });
    const back = await session.invoke('restore_session');
    assert.ok(back.ok, JSON.stringify(back));
    assert.deepEqual(back.ok.session.documents, [document]);
    assert.equal(back.ok.session.activeId, document.id);
    const layout = back.ok.session.layout;
    assert.ok(layout, 'the window placement was stored');
    assert.equal(layout.width, 1100);
    assert.equal(layout.height, 800);
    assert.equal(layout.maximized, false);
    await session.close();
  } finally {
    home.remove();
  }
});

test('a second launch hands its Markdown files to the running program', async () => {
  const home = scratchHome();
  try {
    const session = await Session.start({ env: home.env });
    writeFileSync(join(home.root, 'notes.md'), '# Notes\r\n\r\nfrom the second launch\r\n');
    writeFileSync(join(home.root, 'readme.txt'), 'not Markdown');
    const second = spawnSync(binary, ['notes.md', 'readme.txt', 'missing.md'], { cwd: home.root, env: home.env, timeout: 20000 });
    assert.equal(second.status, 0, second.stderr.toString());
    // The hand-over reaches the running program's main thread a moment later.
    let taken = { ok: [] };
    for (let i = 0; i < 50 && taken.ok && taken.ok.length === 0; i++) {
      taken = await session.invoke('take_launch_files');
      if (taken.ok && taken.ok.length === 0) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(taken.ok, JSON.stringify(taken));
    assert.equal(taken.ok.length, 2);
    const [notes, missing] = taken.ok;
    assert.equal(notes.error, null);
    assert.equal(notes.document.path, realpathSync(join(home.root, 'notes.md')));
    assert.equal(notes.document.markdown, '# Notes\n\nfrom the second launch\n');
    assert.equal(notes.document.lineEnding, 'CRLF');
    assert.equal(missing.document, null);
    assert.match(missing.error, new RegExp(`^${join(home.root, 'missing.md')}: `));
    assert.deepEqual(await session.invoke('take_launch_files'), { ok: [] });
    await session.close();
  } finally {
    home.remove();
  }
});
