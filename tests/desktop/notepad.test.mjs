// Notepad's unsaved tabs come into the real program from a fixture LOCALAPPDATA: once,
// in Notepad's window order, and not again at the next start; "Import from Notepad…"
// puts the tabs already open into the order Notepad has now.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, scratchHome } from './driver.mjs';

// CRC-32 (IEEE), bit by bit, written here so the fixture does not borrow the program's.
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function varint(value) {
  const out = [];
  do {
    let byte = value & 0x7f;
    value = Math.floor(value / 128);
    if (value !== 0) byte |= 0x80;
    out.push(byte);
  } while (value !== 0);
  return out;
}

const utf16le = (text) => [...Buffer.from(text, 'utf16le')];
const crcBytes = (covered) => {
  const crc = crc32(covered);
  return [crc >>> 24, (crc >>> 16) & 0xff, (crc >>> 8) & 0xff, crc & 0xff];
};

// An unsaved tab's state file (version 2, no edit chunks).
function unsavedTab(text, sequence = 1) {
  const units = Buffer.from(text, 'utf16le').length / 2;
  const header = [0, ...varint(0), ...varint(1_000_000), ...varint(0), 1, 2, 3, ...varint(2), 1, 1,
    ...varint(units), ...utf16le(text), 1];
  return Buffer.from([0x4e, 0x50, ...varint(sequence), ...header, ...crcBytes(header)]);
}

function windowState(guids, sequence = 1) {
  const body = [0, ...varint(guids.length), ...guids.flatMap((g) => [...g])];
  const covered = [...varint(sequence), ...varint(body.length), ...body];
  return Buffer.from([0x4e, 0x50, ...covered, ...crcBytes(covered)]);
}

// The key Notepad's files carry for a GUID: the first three fields little-endian.
function keyOf(guid) {
  const hex = (indices) => indices.map((i) => guid[i].toString(16).padStart(2, '0')).join('');
  return [hex([3, 2, 1, 0]), hex([5, 4]), hex([7, 6]), hex([8, 9]), hex([10, 11, 12, 13, 14, 15])].join('-');
}

const tabNames = (session) =>
  session.execute("return Array.from(document.querySelectorAll('.document-tab [role=tab]')).map((t) => t.textContent);");

test('Notepad tabs are imported once, in Notepad order, not again at the next start, and reordered when asked', async () => {
  const home = scratchHome();
  try {
    const packageFolder = join(home.env.LOCALAPPDATA, 'Packages/Microsoft.WindowsNotepad_8wekyb3d8bbwe/LocalState');
    mkdirSync(join(packageFolder, 'TabState'), { recursive: true });
    mkdirSync(join(packageFolder, 'WindowState'), { recursive: true });
    // Named so that file order and Notepad's order differ.
    const guids = [0xcc, 0xaa, 0xbb].map((fill) => Buffer.alloc(16, fill));
    const texts = ['Gamma list', 'Alpha notes', 'Beta plan'];
    guids.forEach((guid, i) => writeFileSync(join(packageFolder, 'TabState', `${keyOf(guid)}.bin`), unsavedTab(texts[i])));
    writeFileSync(join(packageFolder, 'WindowState', 'window.0.bin'), windowState(guids));

    let session = await Session.start({ env: home.env });
    await session.waitFor("document.querySelector('.document-message span')?.textContent.startsWith('Imported 3 Notepad tabs.')");
    // Unsaved text with no file: each imported tab is modified.
    const imported = texts.map((text) => `${text} ●`);
    assert.deepEqual(await tabNames(session), ['Untitled', ...imported]);
    await session.close();

    session = await Session.start({ env: home.env });
    await session.waitFor("document.querySelectorAll('.document-tab').length === 4 && document.querySelector('.quorvane-app')?.getAttribute('aria-busy') === 'false'");
    // The restored tabs; the automatic import found nothing new and said nothing.
    assert.deepEqual(await tabNames(session), ['Untitled', ...imported]);
    assert.equal(await session.execute("return document.querySelector('.document-message span')?.textContent ?? '';"), '');

    // Without Notepad's window order the tabs come in key order, among the places they hold.
    rmSync(join(packageFolder, 'WindowState'), { recursive: true });
    await session.execute(`document.querySelector('.file-menu > summary').click();
      [...document.querySelectorAll('.file-menu-items > button')].find((b) => b.textContent.includes('Import from Notepad…')).click();`);
    await session.waitFor("document.querySelector('.document-message span')?.textContent.startsWith('Imported 0 Notepad tabs.')");
    const message = await session.execute("return document.querySelector('.document-message span').textContent;");
    assert.match(message, /Saved Notepad tab order was unavailable; recovered tabs use filename order\./);
    assert.deepEqual(await tabNames(session), ['Untitled', 'Alpha notes ●', 'Beta plan ●', 'Gamma list ●']);
    assert.equal(await session.execute("return document.querySelector('.document-tab.active [role=tab]').textContent;"), 'Gamma list ●');
    await session.close();
  } finally {
    home.remove();
  }
});
