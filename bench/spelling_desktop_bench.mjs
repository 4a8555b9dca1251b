// Spelling in the real program on a large note: time from the editor showing the note to
// the first underline on screen, the host's time per check call, and what an edit sends
// again. Needs a display (Xvfb) and a test build; run on demand:
//   node bench/spelling_desktop_bench.mjs [size in KiB, default 1024]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, scratchHome } from '../tests/desktop/driver.mjs';

const kib = Number(process.argv[2] ?? 1024);
const EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const WORDS = 'the quick brown fox jumps over a lazy dog while seven writers read their notes about winter gardens'.split(' ');

// English prose with one misspelling in about forty words.
function note(bytes) {
  const parts = [];
  let size = 0;
  for (let n = 0; size < bytes; n++) {
    const words = [];
    for (let i = 0; i < 60; i++) words.push((n * 7 + i) % 40 === 0 ? 'teh' : WORDS[(n * 13 + i * 7) % WORDS.length]);
    const block = `${n % 10 === 0 ? `## Part ${n}\n\n` : ''}${words.join(' ')}.\n\n`;
    parts.push(block);
    size += block.length;
  }
  return parts.join('');
}

const home = scratchHome();
const file = join(home.root, 'large.md');
writeFileSync(file, note(kib * 1024));
const session = await Session.start({ env: home.env, args: [file] });
try {
  await session.execute(`
    const host = window.__KESTI_INTERNALS__;
    const invoke = host.invoke.bind(host);
    window.__checks = [];
    host.invoke = (command, args) => {
      if (command !== 'spelling_check') return invoke(command, args);
      const call = { texts: args.texts.length, start: performance.now(), end: 0 };
      window.__checks.push(call);
      return invoke(command, args).finally(() => (call.end = performance.now()));
    };`);
  await session.waitFor(`document.querySelector('${EDITOR}')?.textContent.length > 1000`, 600_000);
  const shownAt = await session.execute('return performance.now();');
  await session.waitFor(
    `Array.from(document.querySelectorAll('${EDITOR} .spelling-error')).some((e) => { const b = e.getBoundingClientRect(); return b.bottom > 0 && b.top < innerHeight; })`,
    600_000,
  );
  const markedAt = await session.execute('return performance.now();');
  await session.waitFor('window.__checks.length > 0 && window.__checks.every((c) => c.end > 0) && performance.now() - window.__checks.at(-1).end > 1500', 600_000);
  const first = await session.execute('return window.__checks.map((c) => ({ texts: c.texts, ms: c.end - c.start }));');
  const editor = await session.element(EDITOR);
  await session.sendKeys(editor, '\uE009\uE010\uE000 wrold');
  await session.waitFor('performance.now() - window.__checks.at(-1).end > 1500 && window.__checks.at(-1).end > 0', 60_000);
  const all = await session.execute('return window.__checks.map((c) => c.texts);');
  const times = first.map((c) => c.ms).sort((a, b) => a - b);
  console.log(`size\tfirst underline after the note shows ms\tcalls\ttexts\tcall median ms\tcall max ms\ttexts after an edit`);
  console.log(
    [
      `${kib} KiB`,
      (markedAt - shownAt).toFixed(0),
      first.length,
      first.reduce((n, c) => n + c.texts, 0),
      times[Math.floor(times.length / 2)].toFixed(1),
      times.at(-1).toFixed(1),
      all.slice(first.length).reduce((n, t) => n + t, 0),
    ].join('\t'),
  );
} finally {
  await session.close();
  home.remove();
}
