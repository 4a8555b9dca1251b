// The crash loop on demand: make crash-loop ROUNDS=200 [SEED=n]. Needs a display (the
// Makefile target starts Xvfb and openbox) and the program built (QUORVANE_BINARY).
// Prints one line per round, then the figures; exits 1 when a round found a fault.
import { scratchHome } from '../tests/desktop/driver.mjs';
import { runCrashLoop } from '../tests/desktop/crash_rounds.mjs';

const rounds = Number(process.env.ROUNDS ?? 200);
const seed = Number(process.env.SEED ?? Date.now() % 1000000);
console.log(`crash loop: ${rounds} rounds, seed ${seed}`);
const home = scratchHome();
const started = Date.now();
try {
  const { figures, faults } = await runCrashLoop({ home, rounds, seed, log: (line) => console.log(line) });
  console.log(`\nseed ${seed}, ${Math.round((Date.now() - started) / 1000)} s`);
  console.log(JSON.stringify(figures, null, 2));
  for (const fault of faults) console.log(`FAULT ${fault}`);
  process.exitCode = faults.length > 0 ? 1 : 0;
} finally {
  home.remove();
}
