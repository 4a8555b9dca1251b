// A few rounds of the crash loop (bench/crash_loop.mjs runs 200): type, sometimes save,
// kill -9 the program at a random moment, start again and check what came back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scratchHome } from './driver.mjs';
import { runCrashLoop } from './crash_rounds.mjs';

test('kill -9 at random moments never tears the file, leaves nothing beside it, loses no stored text', async () => {
  const seed = Number(process.env.CRASH_SEED ?? Date.now() % 1000000);
  const home = scratchHome();
  try {
    const { figures, faults } = await runCrashLoop({ home, rounds: Number(process.env.CRASH_ROUNDS ?? 6), seed, log: (line) => console.log(line) });
    console.log(`seed ${seed}: ${JSON.stringify(figures)}`);
    assert.deepEqual(faults, [], `seed ${seed} (CRASH_SEED=${seed} replays it)`);
  } finally {
    home.remove();
  }
});
