// The single-window editor for real: open, type, save, crash and restore, second launch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, scratchHome, binary, poll, programPid, until } from './driver.mjs';

const ACTIVE_EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const CONTROL = '\uE009';
const RELEASE = '\uE000';
const END = '\uE010';


function utf16be(text) {
  const bytes = [0xfe, 0xff];
  for (let i = 0; i < text.length; i++) bytes.push(text.charCodeAt(i) >> 8, text.charCodeAt(i) & 0xff);
  return Buffer.from(bytes);
}

function fromUtf16be(buffer) {
  let text = '';
  for (let i = 2; i + 1 < buffer.length; i += 2) text += String.fromCharCode((buffer[i] << 8) | buffer[i + 1]);
  return text;
}

// True once the text is in a file under the folder: a committed checkpoint is in the
// store's database or its write-ahead log.
function storedUnder(folder, text) {
  const needle = Buffer.from(text);
  return readdirSync(folder, { recursive: true, withFileTypes: true }).some(
    (entry) => entry.isFile() && readFileSync(join(entry.parentPath ?? entry.path, entry.name)).includes(needle),
  );
}

function waitForStored(folder, text, timeoutMs = 30000) {
  return until(() => storedUnder(folder, text), `the store held ${JSON.stringify(text)}`, timeoutMs);
}

function tabNames(session) {
  return session.execute("return Array.from(document.querySelectorAll('.document-tab [role=tab]')).map((t) => t.textContent);");
}

// Clicks the last block of the active editor, goes to its end and types.
async function typeAtEnd(session, text) {
  const last = await session.element(`${ACTIVE_EDITOR} > :last-child`);
  await session.click(last);
  await session.sendKeys(await session.element(ACTIVE_EDITOR), `${END}${text}`);
}

test('a UTF-16 BE file with CRLF opens, takes a sentence and saves in its own form', async () => {
  const home = scratchHome();
  try {
    const file = join(home.root, 'wide.md');
    writeFileSync(file, utf16be('# Wide\r\n\r\nFirst line.\r\n'));
    const session = await Session.start({ env: home.env, args: [file] });
    await session.waitFor(`document.title === 'wide.md — Quorvane'`);
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.textContent.includes('First line.')`);
    // The file named at launch takes the place of the untitled tab.
    assert.deepEqual(await tabNames(session), ['wide.md']);
    await typeAtEnd(session, ' Typed here.');
    await session.waitFor(`document.title.startsWith('● ')`);
    const editor = await session.element(ACTIVE_EDITOR);
    await session.sendKeys(editor, `${CONTROL}s${RELEASE}`);
    await session.waitFor(`document.title === 'wide.md — Quorvane'`);
    const bytes = readFileSync(file);
    assert.deepEqual([...bytes.subarray(0, 2)], [0xfe, 0xff], 'the mark stays');
    const text = fromUtf16be(bytes);
    assert.match(text, /First line\. Typed here\./);
    assert.ok(!/[^\r]\n/.test(text) && text.includes('\r\n'), `line endings are CRLF: ${JSON.stringify(text)}`);
    await session.close();
  } finally {
    home.remove();
  }
});

test('a 1 MiB file named at launch opens whole', async () => {
  const home = scratchHome();
  try {
    // One large answer to the page: a reply of this size once broke the web view's heap.
    const paragraph = 'A line of plain prose that repeats until the file is large enough. '.repeat(15);
    let text = '';
    for (let i = 0; text.length < 1024 * 1024; i++) text += `${paragraph}${i}\n\n`;
    text += 'The very last paragraph.\n';
    const file = join(home.root, 'large.md');
    writeFileSync(file, text);
    const session = await Session.start({ env: home.env, args: [file] });
    // Far parts of a large file stand as runs of source until needed: Ctrl+End reads the last.
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.textContent.startsWith('A line of plain prose')`, 120000);
    await session.sendKeys(await session.element(ACTIVE_EDITOR), `${CONTROL}${END}${RELEASE}`);
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.lastElementChild?.textContent === 'The very last paragraph.'`, 120000);
    assert.deepEqual(await tabNames(session), ['large.md']);
    await session.close();
  } finally {
    home.remove();
  }
});

test('Ctrl+S on a file that was only looked at writes the same bytes, LF, CRLF or mixed', async () => {
  const text =
    '---\ntitle: Notes\ntags: [a, b]\n---\n\n# Plan\n\n- # Heading in a list\n- plain item\n\n' +
    'Write &lt;script&gt; with `code` here.\n\n[](./target.md)\n';
  // One CR LF among LF breaks opens as CRLF, and must not make every break one.
  for (const bytes of [text, text.replaceAll('\n', '\r\n'), text.replace('\n', '\r\n')]) {
    const home = scratchHome();
    try {
      const file = join(home.root, 'notes.md');
      const original = Buffer.from(bytes);
      writeFileSync(file, original);
      // An old time stamp shows when the save has written the file.
      utimesSync(file, new Date(2000, 0, 1), new Date(2000, 0, 1));
      const written = statSync(file).mtimeMs;
      const session = await Session.start({ env: home.env, args: [file] });
      // Generous limits: a loaded machine can take long to start the program.
      await session.waitFor(`document.title === 'notes.md — Quorvane'`, 60000);
      await session.waitFor(`document.querySelector('${ACTIVE_EDITOR} pre.front-matter')?.textContent.includes('title: Notes')`, 60000);
      await session.sendKeys(await session.element(ACTIVE_EDITOR), `${CONTROL}s${RELEASE}`);
      assert.ok(await poll(() => statSync(file).mtimeMs !== written, 60000, 50), 'the file was saved');
      assert.equal(readFileSync(file).toString('utf8'), original.toString('utf8'));
      assert.equal(await session.execute('return document.title;'), 'notes.md — Quorvane');
      await session.close();
    } finally {
      home.remove();
    }
  }
});

test('an unsaved tab comes back after the program is killed', async () => {
  const home = scratchHome();
  try {
    let session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')`);
    await typeAtEnd(session, 'Draft that was never saved');
    // The checkpoint writer has stored the draft.
    await waitForStored(home.env.XDG_CONFIG_HOME, 'Draft that was never saved');
    process.kill(programPid(session), 'SIGKILL');
    await session.close();

    session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.textContent.includes('Draft that was never saved')`);
    const restored = await session.invoke('restore_session');
    assert.ok(restored.ok?.session, JSON.stringify(restored));
    assert.equal(restored.ok.session.documents.length, 1);
    assert.equal(restored.ok.session.documents[0].markdown.trim(), 'Draft that was never saved');
    assert.deepEqual(
      { width: restored.ok.session.layout.width, height: restored.ok.session.layout.height },
      { width: 1100, height: 800 },
    );
    await session.close();
  } finally {
    home.remove();
  }
});

test('a second launch opens its file as a new tab in the running window', async () => {
  const home = scratchHome();
  try {
    const session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelectorAll('.document-tab').length === 1`);
    writeFileSync(join(home.root, 'notes.md'), '# Notes\n\nfrom the second launch\n');
    const second = spawnSync(binary, ['notes.md', 'readme.txt', 'missing.md'], { cwd: home.root, env: home.env, timeout: 20000 });
    assert.equal(second.status, 0, second.stderr.toString());
    await session.waitFor(`document.querySelectorAll('.document-tab').length === 2`);
    assert.deepEqual(await tabNames(session), ['Untitled', 'notes.md']);
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.textContent.includes('from the second launch')`);
    // The file that could not be read is reported; the other tabs stay as they are.
    await session.waitFor(`document.querySelector('.document-message')?.textContent.includes('missing.md')`);
    assert.deepEqual(await tabNames(session), ['Untitled', 'notes.md']);
    await session.close();
  } finally {
    home.remove();
  }
});
