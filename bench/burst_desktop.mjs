// A burst of keys at the end of a note in the real program, told apart from what follows
// it: when each key's character is drawn (the frame after the editor's text holds it),
// when the spelling underlines come, and when the editor last changed. The keys go
// through the X server, 10 a second as the peer harness types them; the program and this
// script share the system clock. Needs a display with a window manager (Xvfb, openbox)
// and a build; run on demand:
//   node bench/burst_desktop.mjs FILE.md [keys, default 50]
// QUORVANE_BINARY picks the binary (default build-test/quorvane; build/quorvane is the
// release build the peer harness times).
import { execFileSync } from 'node:child_process';
import { copyFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { Session, scratchHome, sleep } from '../tests/desktop/driver.mjs';

const [source, keyArg] = process.argv.slice(2);
if (!source) throw new Error('usage: node bench/burst_desktop.mjs FILE.md [keys]');
const keys = Number(keyArg ?? 50);
const EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const LETTERS = 'abcdefghijklmnopqrstuvwxyz';

const home = scratchHome();
const file = join(home.root, basename(source));
copyFileSync(source, file);
const session = await Session.start({ env: { ...home.env, QUORVANE_SKIP_NOTEPAD_IMPORT: '1' }, args: [file] });
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  await session.waitFor(`document.querySelector('${EDITOR}')?.textContent.length > 100`, 600_000);
  // Quiet: no turn of the page's event loop longer than 50 ms for 3 s (the file read).
  await session.execute(`
    window.__lastGap = performance.now();
    let last = performance.now();
    const beat = () => {
      const now = performance.now();
      if (now - last > 50) window.__lastGap = now;
      last = now;
      setTimeout(beat, 0);
    };
    setTimeout(beat, 0);`);
  for (const deadline = Date.now() + 300_000; Date.now() < deadline; await sleep(500))
    if (await session.execute('return performance.now() - window.__lastGap > 3000;')) break;

  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'quorvane'], { encoding: 'utf8' })
    .trim().split('\n')[0];
  execFileSync('xdotool', ['windowactivate', '--sync', window]);
  await session.execute(`document.querySelector('${EDITOR}').focus();`);
  // A paragraph of its own at the end, for the burst's word.
  execFileSync('xdotool', ['key', 'ctrl+End', 'Return']);
  await session.waitFor('getSelection().focusNode?.textContent === ""', 30_000);
  await sleep(2000);

  // Each frame after a change of the editor's text: the caret's block's length, and
  // whether a spelling underline stands in it.
  await session.execute(`
    const editor = document.querySelector('${EDITOR}');
    window.__frames = [];
    let asked = false;
    new MutationObserver(() => {
      if (asked) return;
      asked = true;
      requestAnimationFrame(() => {
        asked = false;
        const node = getSelection().focusNode;
        const block = node instanceof Element ? node : node?.parentElement?.closest('p');
        window.__frames.push({
          at: Date.now(),
          length: block?.textContent.length ?? -1,
          underlined: !!block?.querySelector('.spelling-error'),
        });
      });
    }).observe(editor, { subtree: true, childList: true, characterData: true, attributes: true });`);
  const sent = [];
  const start = Date.now() + 200;
  for (let i = 0; i < keys; i++) {
    const at = start + i * 100;
    while (Date.now() < at) await sleep(1);
    sent.push(Date.now());
    execFileSync('xdotool', ['key', LETTERS[i % 26]]);
  }
  const last = sent.at(-1);
  // Until nothing changes in the editor for 3 s (at most 120 s).
  for (const deadline = Date.now() + 120_000; Date.now() < deadline; await sleep(250)) {
    const latest = await session.execute('return window.__frames.at(-1)?.at ?? 0;');
    if (Date.now() - Math.max(latest, last) > 3000) break;
  }
  const frames = await session.execute('return window.__frames;');
  const drawn = sent.map((at, i) => {
    const frame = frames.find((f) => f.length >= i + 1);
    return frame ? frame.at - at : null;
  });
  const shown = drawn.filter((ms) => ms !== null);
  const underline = frames.find((f) => f.at > last && f.underlined);
  console.log(`keys\t${keys}, sent over ${((last - sent[0]) / 1000).toFixed(2)} s`);
  console.log(`character drawn after its key (ms)\tmedian ${median(shown)}, worst ${Math.max(...shown)}, ` +
    `last key ${drawn.at(-1) ?? 'never'}${shown.length < keys ? `, ${keys - shown.length} never drawn` : ''}`);
  console.log(`spelling underline after the last key\t${underline ? `${underline.at - last} ms` : 'none'}`);
  console.log(`editor's last change after the last key\t${frames.length ? frames.at(-1).at - last : 0} ms`);
} finally {
  await session.close();
  home.remove();
}
