// Save As in the real dialogs: a name typed without ".md" onto an existing notes.md asks first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Session, scratchHome, until } from './driver.mjs';

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

// The active top-level window once it is none of `known` (a dialog that has just opened).
function newActiveWindow(known, timeoutMs = 30000) {
  return until(() => {
    let focused = '';
    try {
      focused = xdotool('getactivewindow');
    } catch {
      return null; // nothing focused for a moment
    }
    return !known.includes(focused) && focused !== '0' && focused;
  }, 'a dialog took the focus', timeoutMs);
}

async function saveResult(session) {
  await session.waitFor('window.__saveResult !== undefined', 30000);
  return session.execute('const r = window.__saveResult; window.__saveResult = undefined; return r;');
}

test('Save As with "notes" onto an existing notes.md asks, and only Replace writes it', async () => {
  const home = scratchHome();
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-save-as-'));
  const existing = join(folder, 'notes.md');
  writeFileSync(existing, 'old text');
  const session = await Session.start({ env: home.env });
  try {
    const editor = xdotool('getactivewindow');
    const startSave = () =>
      session.execute(
        'window.__saveResult = undefined;' +
          'window.__KESTI_INTERNALS__.invoke("save_document", { document: arguments[0], saveAs: true })' +
          '.then((v) => (window.__saveResult = { ok: v }), (e) => (window.__saveResult = { err: String(e) }));',
        [{ id: 'tab-1', path: join(folder, 'draft.md'), name: 'draft.md', markdown: 'new text', savedMarkdown: '',
           encoding: 'UTF-8', lineEnding: 'LF', savedLineEnding: null, diskRevision: null }],
      );
    // In the save dialog (started in the folder of the document's path): the name "notes", Enter.
    const typeNotes = async () => {
      const chooser = await newActiveWindow([editor]);
      xdotool('key', '--clearmodifiers', 'ctrl+a');
      xdotool('type', '--delay', '30', 'notes');
      xdotool('key', 'Return');
      return newActiveWindow([editor, chooser]);
    };

    await startSave();
    await typeNotes();
    xdotool('key', 'Escape'); // the question's Cancel
    assert.deepEqual(await saveResult(session), { ok: null });
    assert.equal(readFileSync(existing, 'utf8'), 'old text');
    assert.deepEqual(readdirSync(folder), ['notes.md']);

    await startSave();
    await typeNotes();
    xdotool('key', 'alt+r'); // Replace
    const replaced = await saveResult(session);
    assert.equal(replaced.ok?.document?.path, existing, JSON.stringify(replaced));
    assert.equal(readFileSync(existing, 'utf8'), 'new text');
    assert.deepEqual(readdirSync(folder), ['notes.md']);
  } finally {
    await session.close();
    rmSync(folder, { recursive: true, force: true });
    home.remove();
  }
});
