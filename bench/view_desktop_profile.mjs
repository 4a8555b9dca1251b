// Where the real program's page spends its time with a large note open: when the editor
// shows it, how long the page's main thread stays blocked afterwards (every gap of more
// than 50 ms between two turns of its event loop), the page's own performance measures,
// and keystrokes typed at the end (text inserted to the next frame). Needs a display
// (Xvfb) and a build; run on demand:
//   node bench/view_desktop_profile.mjs FILE.md [keys, default 20]
// QUORVANE_BINARY picks the binary (default build-test/quorvane; build/quorvane is the
// release build the peer harness times).
import { copyFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { Session, scratchHome } from '../tests/desktop/driver.mjs';

const [source, keyArg] = process.argv.slice(2);
if (!source) throw new Error('usage: node bench/view_desktop_profile.mjs FILE.md [keys]');
const keys = Number(keyArg ?? 20);
const EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const home = scratchHome();
const file = join(home.root, basename(source));
copyFileSync(source, file);
const t0 = Date.now();
const session = await Session.start({ env: { ...home.env, QUORVANE_SKIP_NOTEPAD_IMPORT: '1' }, args: [file] });
const since = () => ((Date.now() - t0) / 1000).toFixed(2);
try {
  // A heartbeat: each turn of the event loop notes how long the previous one waited.
  await session.execute(`
    window.__gaps = [];
    let last = performance.now();
    const beat = () => {
      const now = performance.now();
      if (now - last > 50) window.__gaps.push([Math.round(last), Math.round(now - last)]);
      last = now;
      setTimeout(beat, 0);
    };
    setTimeout(beat, 0);`);
  console.log(`page loaded\t${since()} s`);
  await session.waitFor(`document.querySelector('${EDITOR}')?.textContent.length > 1000`, 600_000);
  const shownAt = await session.execute('return performance.now();');
  console.log(`editor shows the note\t${since()} s (page clock ${(shownAt / 1000).toFixed(2)} s)`);
  // Quiet: no gap for 3 s, at most 120 s.
  for (const deadline = Date.now() + 120_000; Date.now() < deadline; ) {
    await sleep(500);
    const quiet = await session.execute(
      'const g = window.__gaps.at(-1); return !g || performance.now() - (g[0] + g[1]) > 3000;',
    );
    if (quiet) break;
  }
  const gaps = await session.execute('return window.__gaps;');
  const before = gaps.filter(([at]) => at + 1 < shownAt);
  console.log(`gaps before it shows (page clock s: ms)\t${before.map(([at, ms]) => `${(at / 1000).toFixed(2)}: ${ms}`).join(', ')}`);
  const after = gaps.filter(([at]) => at + 1 >= shownAt);
  const blocked = after.reduce((sum, [, ms]) => sum + ms, 0);
  console.log(`blocked after it shows\t${(blocked / 1000).toFixed(2)} s in ${after.length} gaps, the last ending ${
    after.length ? ((after.at(-1)[0] + after.at(-1)[1] - shownAt) / 1000).toFixed(2) : 0} s after`);
  console.log(`longest gaps (page clock s: ms)\t${[...after].sort((a, b) => b[1] - a[1]).slice(0, 8)
    .map(([at, ms]) => `${(at / 1000).toFixed(2)}: ${ms}`).join(', ')}`);
  const measures = await session.execute(
    "return performance.getEntriesByType('measure').map((m) => [m.name, Math.round(m.startTime), Math.round(m.duration)]);",
  );
  for (const [name, start, ms] of measures) console.log(`measure ${name}\tat ${(start / 1000).toFixed(2)} s\t${ms} ms`);
  const marks = await session.execute("return performance.getEntriesByType('mark').map((m) => [m.name, Math.round(m.startTime)]);");
  for (const [name, at] of marks) console.log(`mark ${name}\tat ${(at / 1000).toFixed(2)} s`);
  console.log(await session.execute("return Object.entries(window).filter(([k]) => k.startsWith('__last_')).map(([k, v]) => k + ' ' + (v / 1000).toFixed(2)).join(', ');"));
  const totals = await session.execute('return window.__perfTotals ? window.__perfTotals() : [];');
  for (const [name, [ms, n]] of totals) console.log(`total ${name}\t${ms.toFixed(0)} ms in ${n}`);
  if (keys > 0) {
    // Typing at the end as the input path does it (the browser's own text insertion,
    // which the editor reads back from the page), one key per frame and a pause between.
    const times = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      const editor = document.querySelector('${EDITOR}');
      editor.focus();
      const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
      let last = null;
      while (walker.nextNode()) if (!walker.currentNode.parentElement.closest('[contenteditable=false], pre')) last = walker.currentNode;
      getSelection().collapse(last, last.length);
      const times = [];
      const type = (i) => {
        if (i === ${keys}) return done(times);
        const start = performance.now();
        document.execCommand('insertText', false, String.fromCharCode(97 + (i % 26)));
        requestAnimationFrame(() => {
          getSelection().getRangeAt(0).getBoundingClientRect();
          times.push(performance.now() - start);
          setTimeout(() => type(i + 1), 150);
        });
      };
      window.__typingFrom = performance.now() + 1500;
      setTimeout(() => type(0), 1500);`);
    times.sort((a, b) => a - b);
    console.log(`keystroke to next frame\tmedian ${times[Math.floor(times.length / 2)].toFixed(1)} ms, worst ${times.at(-1).toFixed(1)} ms (${times.length} keys)`);
    const typed = await session.execute(`return window.__gaps.filter(([at]) => at > ${shownAt}).map(([, ms]) => ms);`);
    console.log(`gaps over 50 ms while typing (ms)\t${typed.join(', ')}`);
    // Busy until idle: every gap from the first key until none for 3 s (at most 120 s).
    for (const deadline = Date.now() + 120_000; Date.now() < deadline; ) {
      await sleep(500);
      const quiet = await session.execute(
        'const g = window.__gaps.at(-1); return !g || performance.now() - (g[0] + g[1]) > 3000;',
      );
      if (quiet) break;
    }
    const busy = await session.execute(
      'return window.__gaps.filter(([at]) => at >= window.__typingFrom).reduce((sum, [, ms]) => sum + ms, 0);',
    );
    console.log(`busy from the first key until idle\t${(busy / 1000).toFixed(2)} s, ${(busy / keys).toFixed(0)} ms a key`);
  }
} finally {
  await session.close();
  home.remove();
}
