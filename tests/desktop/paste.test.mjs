// Pasting into the real program from another program's clipboard: formatted HTML
// is cleaned, RTF that the web view does not pass on comes through the host, and
// images are refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Session, scratchHome, binary } from './driver.mjs';

const ACTIVE_EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const CONTROL = '\uE009';
const RELEASE = '\uE000';
const END = '\uE010';
const IMAGE_MESSAGE = 'Images cannot be added to Markdown notes. Paste text only.';
// A 1 x 1 PNG.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

// Owns the clipboard with the given targets until it is ended.
async function ownClipboard(home, env, items) {
  const args = Object.entries(items).map(([target, bytes], i) => {
    const file = join(home.root, `clip-${i}`);
    writeFileSync(file, bytes);
    return `${target}=${file}`;
  });
  const owner = spawn(join(dirname(binary), 'clipboard_owner'), args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    owner.stdout.on('data', (d) => String(d).includes('ready') && resolve());
    owner.on('exit', (code) => reject(new Error(`clipboard owner ended with ${code}`)));
  });
  return owner;
}

async function openNote(home, markdown = 'Start\n') {
  const file = join(home.root, 'notes.md');
  writeFileSync(file, markdown);
  const session = await Session.start({ env: home.env, args: [file] });
  await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')?.textContent.includes(${JSON.stringify(markdown.slice(0, 5))})`);
  const editor = await session.element(ACTIVE_EDITOR);
  await session.click(await session.element(`${ACTIVE_EDITOR} > :last-child`));
  await session.sendKeys(editor, `${END} `);
  return { session, editor, file };
}

// The web view turns spaces between elements into no-break spaces.
// Ends the session and makes sure the program went with it: a program left behind
// would hold the driver's output open and keep the test run from ending.
async function closeProgram(session) {
  const pid = Number(execFileSync('pgrep', ['-P', String(session.driver.pid)], { encoding: 'utf8' }).trim().split('\n')[0]);
  await session.close();
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // it has ended
  }
}

async function pasteAndSave(session, editor, expected) {
  await session.sendKeys(editor, `${CONTROL}v${RELEASE}`);
  await session.waitFor(
    `document.querySelector('${ACTIVE_EDITOR}').textContent.replace(/\u00a0/g, ' ').includes(${JSON.stringify(expected)})`,
  );
  await session.sendKeys(editor, `${CONTROL}s${RELEASE}`);
  await session.waitFor(`document.title === 'notes.md — Quorvane'`);
}

test('HTML from another program pastes formatted, without its script link', async () => {
  const home = scratchHome();
  let owner;
  try {
    const { session, editor, file } = await openNote(home);
    owner = await ownClipboard(home, home.env, {
      'text/html':
        '<meta charset="utf-8"><p><b>Bold</b> <a href="java&#9;script:alert(1)">here</a> ' +
        '<a href="https://example.com/">web</a></p><script>alert(2)</script>',
      UTF8_STRING: 'Bold here web',
    });
    await pasteAndSave(session, editor, 'Bold here web');
    const saved = readFileSync(file, 'utf8');
    assert.match(saved, /\*\*Bold\*\*/);
    assert.match(saved, /\[web\]\(https:\/\/example\.com\/\)/);
    assert.doesNotMatch(saved, /script|alert/i, saved);
    await closeProgram(session);
  } finally {
    owner?.kill();
    home.remove();
  }
});

test('raw HTML hidden in the attributes of pasted HTML does not reach the file', async () => {
  const home = scratchHome();
  let owner;
  try {
    const { session, editor, file } = await openNote(home);
    owner = await ownClipboard(home, home.env, {
      'text/html': '<p>x <span data-type="html" data-value="&lt;iframe src=javascript:alert(1)&gt;">y</span></p>',
      UTF8_STRING: 'x y',
    });
    await pasteAndSave(session, editor, 'Start x');
    const saved = readFileSync(file, 'utf8');
    assert.doesNotMatch(saved, /<iframe/i, saved);
    // The web view hands on the spaces next to elements as no-break spaces.
    assert.match(saved, /^Start\sx\sy\n$/);
    await closeProgram(session);
  } finally {
    owner?.kill();
    home.remove();
  }
});

test("raw HTML copied and pasted within the editor stays raw HTML", async () => {
  const home = scratchHome();
  try {
    const { session, editor, file } = await openNote(home, 'x <kbd>y</kbd> z\n');
    // One chord a call: the driver holds Control only once in one text.
    for (const key of ['a', 'c', END]) await session.sendKeys(editor, `${CONTROL}${key}${RELEASE}`);
    await pasteAndSave(session, editor, 'z x');
    const saved = readFileSync(file, 'utf8');
    assert.equal(saved.match(/<kbd>y<\/kbd>/g)?.length, 2, saved);
    await closeProgram(session);
  } finally {
    home.remove();
  }
});

test('RTF that only the host can read pastes formatted', async () => {
  const home = scratchHome();
  let owner;
  try {
    const { session, editor, file } = await openNote(home);
    owner = await ownClipboard(home, home.env, {
      UTF8_STRING: 'Caf\u00e9 strong',
      'text/rtf': '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Caf\\\'e9 {\\b strong}\\par}',
    });
    await pasteAndSave(session, editor, 'Caf\u00e9 strong');
    assert.match(readFileSync(file, 'utf8'), /Caf\u00e9 \*\*strong\*\*/);
    await closeProgram(session);
  } finally {
    owner?.kill();
    home.remove();
  }
});

test('an image on the clipboard is refused with the message, and so is HTML holding one', async () => {
  const home = scratchHome();
  let owner;
  try {
    const { session, editor } = await openNote(home);
    owner = await ownClipboard(home, home.env, { 'image/png': PIXEL });
    await session.sendKeys(editor, `${CONTROL}v${RELEASE}`);
    await session.waitFor(`document.querySelector('[role=alert].quorvane-error')?.textContent === ${JSON.stringify(IMAGE_MESSAGE)}`);
    owner.kill();

    owner = await ownClipboard(home, home.env, {
      'text/html': '<p>seen <img src="https://example.com/p.png"></p>',
      UTF8_STRING: 'seen',
    });
    // The editor takes a paste it refuses, so the event reaches the window handled.
    await session.execute(
      "window.__takenPastes = 0; window.addEventListener('paste', (e) => { if (e.defaultPrevented) window.__takenPastes++; });",
    );
    await session.sendKeys(editor, `${CONTROL}v${RELEASE}`);
    await session.waitFor('window.__takenPastes === 1');
    const text = await session.execute(`return document.querySelector('${ACTIVE_EDITOR}').textContent;`);
    assert.doesNotMatch(text, /seen/);
    assert.equal(await session.execute(`return document.querySelector('${ACTIVE_EDITOR}').querySelectorAll('img').length;`), 0);
    // Saved, so that closing the window is not held back by a question.
    await session.sendKeys(editor, `${CONTROL}s${RELEASE}`);
    await session.waitFor(`document.title === 'notes.md — Quorvane'`);
    await closeProgram(session);
  } finally {
    owner?.kill();
    home.remove();
  }
});
