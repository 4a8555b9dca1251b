// The real bridge with text that is no Unicode: nothing reaches a command, nothing is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Session, scratchHome } from './driver.mjs';

const NOT_UNICODE = 'The message from the page holds text that is not valid Unicode.';
const NOT_AN_INVOCATION = 'The message from the page is not an invocation.';

// Sends `text` as the page's raw message (bypassing the bridge's JSON.stringify)
// after putting `bad` in place of every "@bad@"; answers the host's reply.
async function postRaw(session, text, bad) {
  const answer = await session.executeAsync(
    'const done = arguments[arguments.length - 1];' +
      'const bad = arguments[1].map((unit) => String.fromCharCode(unit)).join("");' +
      'window.webkit.messageHandlers.kesti.postMessage(arguments[0].split("@bad@").join(bad))' +
      '.then((reply) => done({ reply }), (e) => done({ thrown: String(e) }));',
    [text, Array.from({ length: bad.length }, (_, i) => bad.charCodeAt(i))],
  );
  if (answer.thrown) throw new Error(answer.thrown);
  return JSON.parse(answer.reply);
}

test('unpaired surrogates and NULs in page messages are refused and write nothing', async () => {
  const home = scratchHome();
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-bridge-'));
  const session = await Session.start({ env: home.env });
  try {
    const document = (path, markdown) => ({
      id: 'tab-1', path, name: 'a.md', markdown, savedMarkdown: '', encoding: 'UTF-8',
      lineEnding: 'LF', savedLineEnding: null, diskRevision: null,
    });
    const save = (path, markdown) => JSON.stringify({ cmd: 'save_document', payload: { document: document(path, markdown), saveAs: false } });

    // Through the page's own bridge: JSON.stringify writes the lone half as an escape.
    const viaBridge = await session.executeAsync(
      'const done = arguments[arguments.length - 1];' +
        'const doc = arguments[0]; doc.path = doc.path + String.fromCharCode(0xD800) + ".md";' +
        'window.__KESTI_INTERNALS__.invoke("save_document", { document: doc, saveAs: false })' +
        '.then((v) => done({ ok: v }), (e) => done({ err: String(e) }));',
      [document(join(folder, 'a'), 'x')],
    );
    assert.deepEqual(viaBridge, { err: NOT_UNICODE });

    // Raw lone surrogates in the name or the text, and after a whole message; a raw NUL after one.
    // Turned into a C string, each of the last two would have been cut back to the sound message before it.
    const cases = [
      [save(join(folder, 'b@bad@.md'), 'x'), '\uD800', NOT_UNICODE],
      [save(join(folder, 'c.md'), 'half @bad@ gone'), '\uDC00', NOT_UNICODE],
      [save(join(folder, 'd.md'), 'x') + '@bad@', '\uD800', NOT_UNICODE],
      [save(join(folder, 'f.md'), 'x') + '@bad@', '\u0000{}', NOT_AN_INVOCATION],
    ];
    for (const [text, bad, error] of cases) assert.deepEqual(await postRaw(session, text, bad), { ok: false, error }, text);
    assert.deepEqual(readdirSync(folder), []);

    // The same road with sound text saves.
    const sound = await postRaw(session, save(join(folder, 'e@bad@.md'), 'fine \uD83D\uDE00'), '\uD83D\uDE00');
    assert.equal(sound.ok, true, JSON.stringify(sound));
    assert.deepEqual(readdirSync(folder), ['e\u{1F600}.md']);
    assert.equal(readFileSync(join(folder, 'e\u{1F600}.md'), 'utf8'), 'fine \u{1F600}');
  } finally {
    await session.close();
    rmSync(folder, { recursive: true, force: true });
    home.remove();
  }
});
