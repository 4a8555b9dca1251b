// Spelling in the real program on a large note: time from the editor showing the note to
// the first underline on screen, and the host's time for one slice of 64 texts. Needs a display (Xvfb) and a test build; run on demand:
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
const step = (name) => process.env.BENCH_TRACE && console.error(name);
step('started');
try {
  await session.waitFor(`document.querySelector('${EDITOR}')?.textContent.length > 1000`, 600_000);
  step('shown');
  const shownAt = await session.execute('return performance.now();');
  await session.waitFor(
    `Array.from(document.querySelectorAll('${EDITOR} .spelling-error')).some((e) => { const b = e.getBoundingClientRect(); return b.bottom > 0 && b.top < innerHeight; })`,
    600_000,
  );
  step('marked');
  const markedAt = await session.execute('return performance.now();');
  // The host's own time for one full slice: 64 paragraphs of the note, as the page sends them.
  const paragraphs = note(64 * 400).split('\n\n').filter((p) => p && !p.startsWith('#')).slice(0, 64);
  const timed = async (texts) => {
    const times = [];
    for (let i = 0; i < 10; i++) {
      times.push(
        await session.executeAsync(
          `const done = arguments[arguments.length - 1]; const start = performance.now();
           window.__KESTI_INTERNALS__.invoke('spelling_check', { texts: arguments[0], languages: [] })
             .then(() => done(performance.now() - start), (e) => done(String(e)));`,
          [texts],
        ),
      );
    }
    return times.sort((a, b) => a - b);
  };
  step('timing calls');
  const slice = await timed(paragraphs);
  const short = await timed(['hello wrold']);
  console.log('size\tfirst underline after the note shows ms\tslice of 64 texts median ms\tmax ms\tone short text median ms');
  console.log(
    [`${kib} KiB`, (markedAt - shownAt).toFixed(0), slice[5].toFixed(1), slice[9].toFixed(1), short[5].toFixed(1)].join('\t'),
  );
} finally {
  await session.close();
  home.remove();
}
