// Paths that are not valid UTF-8: the page holds paths as JSON text, so such a file is refused
// by its shown name, nothing is written, and a stored row of that kind hides no other row.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, binary, scratchHome } from './driver.mjs';

const kPathNotText =
  'Could not open the document: Its path is not valid UTF-8 text. Rename the file or the folder that holds it.';
const kSavePathNotText =
  'Could not save the document: Its path is not valid UTF-8 text. Choose another folder or file name.';

// The command line can hold any bytes, the driver's capabilities and node's own arguments
// only text: a shell script adds the argument with the byte 0xFF and runs the program.
function launcherWithArgument(root, argumentBytes) {
  const launcher = join(root, 'launch-with-odd-path.sh');
  const octal = [...argumentBytes].map((b) => `\\${b.toString(8).padStart(3, '0')}`).join('');
  writeFileSync(launcher, `#!/bin/sh\nexec "${binary}" "$@" "$(printf '${octal}')"\n`);
  chmodSync(launcher, 0o755);
  return launcher;
}

// A folder named with byte 0xFF holding note.md, and a link with a text name to it.
function oddFolder(root) {
  const files = join(root, 'files');
  mkdirSync(files);
  const odd = Buffer.concat([Buffer.from(`${files}/caf`), Buffer.from([0xff])]);
  mkdirSync(odd);
  const note = Buffer.concat([odd, Buffer.from('/note.md')]);
  writeFileSync(note, '# kept\n');
  symlinkSync(odd, join(files, 'link'));
  return { files, odd, note };
}

test('a note in a folder named with byte 0xFF is refused by its shown name, and no save writes there', async () => {
  const home = scratchHome();
  const { files, odd, note } = oddFolder(home.root);

  const session = await Session.start({ env: home.env, program: launcherWithArgument(home.root, note) });
  try {
    await session.waitFor('document.querySelector(".document-message")');
    const shown = await session.execute('return document.querySelector(".document-message").textContent;');
    assert.ok(shown.includes(`${files}/caf\uFFFD/note.md: ${kPathNotText}`), shown);

    const saved = await session.invoke('save_document', {
      document: { id: 'tab-1', path: join(files, 'link', 'new.md'), name: 'new.md', markdown: 'x', savedMarkdown: '',
                  encoding: 'UTF-8', lineEnding: 'LF', savedLineEnding: null, diskRevision: null },
      saveAs: false,
    });
    assert.deepEqual(saved, { err: kSavePathNotText });
    assert.deepEqual(readdirSync(odd), ['note.md']);
    assert.equal(readFileSync(note, 'utf8'), '# kept\n');
    assert.deepEqual(await session.invoke('recent_files'), { ok: [] });
  } finally {
    await session.close();
    home.remove();
  }
});

test('a second launch with such a note hands its real path over, and the running window refuses it', async () => {
  const home = scratchHome();
  const { files, note } = oddFolder(home.root);
  const session = await Session.start({ env: home.env });
  try {
    await session.waitFor(`document.querySelectorAll('.document-tab').length === 1`);
    const second = spawnSync(launcherWithArgument(home.root, note), [], { env: home.env, timeout: 20000 });
    assert.equal(second.status, 0, second.stderr.toString());
    await session.waitFor(`document.querySelector('.document-message')?.textContent.includes('caf\uFFFD/note.md')`);
    const shown = await session.execute('return document.querySelector(".document-message").textContent;');
    assert.ok(shown.includes(`${files}/caf\uFFFD/note.md: ${kPathNotText}`), shown);
    assert.equal(await session.execute(`return document.querySelectorAll('.document-tab').length;`), 1);
  } finally {
    await session.close();
    home.remove();
  }
});

test('a stored recent file whose path is no text is left out, and the others are listed', async () => {
  const home = scratchHome();
  let session = await Session.start({ env: home.env });
  await session.close();
  const store = execFileSync('find', [home.root, '-name', 'quorvane.sqlite'], { encoding: 'utf8' }).trim();
  assert.ok(store, 'the first run made the store');
  const kept = join(home.root, 'kept.md');
  execFileSync('sqlite3', [store,
    `INSERT INTO recent_files(path,opened_at) VALUES(CAST(X'2F636166FF2E6D64' AS TEXT),2),('${kept}',1)`]);

  session = await Session.start({ env: home.env });
  try {
    assert.deepEqual(await session.invoke('recent_files'), { ok: [kept] });
  } finally {
    await session.close();
    home.remove();
  }
});
