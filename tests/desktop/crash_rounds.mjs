// Rounds of typing, saving and `kill -9` against the real program, one home and one
// file throughout. Each start checks what the previous kill left: the file holds
// exactly the last saved bytes or those of the save in flight, no temporary file lies
// beside it, and the restored text is what was typed, at least up to the last
// checkpoint the store had committed. Used by the short desktop test and by
// bench/crash_loop.mjs.
import { execFile, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, rmSync, watch, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Session, binary, findWindow, alive, poll, until } from './driver.mjs';

const ACTIVE_EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const CONTROL = '\uE009';
const RELEASE = '\uE000';
const HEADER = '# Crash loop\n\n';
const FILE_NAME = 'notes.md';
// Kept in step with the page's checkpoint writer (web/src/workspace/DebouncedWriter.ts).
export const CHECKPOINT_DELAY_MS = 180;
export const LONGEST_CHECKPOINT_WAIT_MS = 1000;

const WORDS = ['alpha', 'brook', 'cedar', 'delta', 'ember', 'fjord', 'grove', 'heron', 'inlet', 'juniper', 'kelp', 'larch'];
export const MODES = ['after-key', 'settled', 'during-save', 'close', 'anytime'];

// mulberry32: small, seeded, good enough to pick moments and words.
export function seededRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

function descendants(pid) {
  let children = [];
  try {
    children = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean).map(Number);
  } catch {
    // pgrep exits 1 when there is none
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}


function killAll(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

function findStore(folder) {
  for (const entry of readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath ?? entry.path, entry.name);
    try {
      if (readFileSync(path).subarray(0, 16).toString('latin1') === 'SQLite format 3\0') return path;
    } catch {
      // a file that went away while listing
    }
  }
  return null;
}

// The paragraph the store's session holds for the file, or null when it cannot be read now.
function readStoredParagraph(store) {
  return new Promise((resolve) => {
    execFile('sqlite3', ['-readonly', store, 'SELECT payload FROM window_recovery'], { timeout: 5000 }, (error, stdout) => {
      if (error) return resolve(null);
      for (const line of stdout.split('\n').filter(Boolean)) {
        try {
          const session = JSON.parse(line);
          const document = session.documents?.find((d) => d.path?.endsWith(`/${FILE_NAME}`));
          if (document) return resolve(paragraphOf(document.markdown));
        } catch {
          // not a payload line
        }
      }
      resolve(null);
    });
  });
}

const paragraphOf = (markdown) => (markdown.startsWith(HEADER) ? markdown.slice(HEADER.length) : markdown).trimEnd();
const fileFor = (paragraph) => `${HEADER}${paragraph}\n`;
// JSON with every character outside printable ASCII escaped.
const visible = (text) => JSON.stringify(text).replace(/[^\x20-\x7e]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);

/**
 * Runs `rounds` kills and one last start that checks the last of them. `log` gets one
 * line per round. Answers the figures and the list of faults found.
 */
export async function runCrashLoop({ home, rounds, seed, log = () => {} }) {
  const random = seededRandom(seed);
  const folder = join(home.root, 'documents');
  execFileSync('mkdir', ['-p', folder]);
  const file = join(folder, FILE_NAME);
  const state = {
    saved: fileFor('start'), // the bytes the file must hold
    inFlight: null, // the bytes of a save the kill may have cut short
    typed: 'start', // what the page was given
    stored: 'start', // the longest paragraph the store was seen to hold
    timeline: [], // when each text was handed to the page
  };
  writeFileSync(file, state.saved);
  const figures = { rounds: 0, torn: 0, leftovers: 0, restored: { all: 0, partial: 0 }, lost: 0, foreign: 0, typedOtherwise: 0, savedAfterKilledSave: 0, refusedAfterKilledSave: 0, hiddenCopyAfterKill: 0, lostAfterPause: 0, lostAfterLongestWait: 0, modes: {}, endedByClose: 0 };
  const faults = [];
  let store = null;

  for (let round = 0; round <= rounds; round++) {
    const last = round === rounds;
    const session = await Session.start({ env: home.env, args: round === 0 ? [file] : [] });
    const host = Number(execFileSync('pgrep', ['-P', String(session.driver.pid)], { encoding: 'utf8' }).trim().split('\n')[0]);
    let pids = [];
    try {
      await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}') && document.title.endsWith(' — Quorvane')`, 60000);
      const tabShown = `Array.from(document.querySelectorAll('.document-tab [role=tab]')).some((t) => t.title.endsWith('/${FILE_NAME}'))`;
      try {
        await session.waitFor(tabShown, round === 0 ? 60000 : 15000);
      } catch {
        // The kill came before any checkpoint named the file: a second launch opens it.
        log(`round ${round}: the file's tab was not restored; opened again`);
        if (process.env.CRASH_DEBUG) log(JSON.stringify(await session.execute("return [document.title, document.body.innerText.slice(0, 400)]")) + execFileSync('ps', ['-ef'], { encoding: 'utf8' }).split('\n').filter((l) => /quorvane|WebKit/.test(l)).join('\n'));
        execFileSync(binary, [file], { env: home.env, timeout: 30000 });
        await session.waitFor(tabShown, 60000);
      }
      await activate(session);
      await session.waitFor(`document.querySelector('${ACTIVE_EDITOR} > h1 + p')`, 60000);

      if (round > 0) {
        const outcome = check(state, file, folder, await session.execute(`return document.querySelector('${ACTIVE_EDITOR} > h1 + p').textContent;`), figures, faults, round);
        log(`round ${round}: ${outcome}`);
      }
      if (last) break;

      // The page has restored its session, so the store exists.
      store ??= await until(() => findStore(home.env.XDG_CONFIG_HOME), 'the store was written');
      const mode = random.pick(MODES);
      figures.modes[mode] = (figures.modes[mode] ?? 0) + 1;
      state.lastMode = mode;
      pids = [host, ...descendants(host)];
      const watcher = watchStore(store, state);
      try {
        await act(session, { mode, random, state, file, folder, pids, figures, faults });
      } finally {
        await watcher.stop();
      }
    } finally {
      if (pids.length === 0) pids = [host, ...descendants(host)];
      killAll(pids);
      state.killedAt ??= performance.now();
      await session.close();
      await poll(() => !pids.some(alive), 30000, 50);
      // What the kill itself left; the next start must remove it before the check.
      if (!last && readdirSync(folder).some((name) => name !== FILE_NAME)) figures.hiddenCopyAfterKill++;
    }
    figures.rounds = round + 1;
  }
  return { figures, faults };
}

// The file's tab by its path (its text gains a mark while modified).
async function activate(session) {
  const selected = `document.querySelector('.document-tab [role=tab][aria-selected=true]')?.title.endsWith('/${FILE_NAME}')`;
  if (await session.execute(`return !!(${selected});`)) return;
  await session.click(await session.element(`.document-tab [role=tab][title$="/${FILE_NAME}"]`));
  await session.waitFor(selected);
}

// What the last kill left, against what the page and the store were known to hold.
function check(state, file, folder, shown, figures, faults, round) {
  const notes = [];
  const bytes = readFileSync(file, 'utf8');
  if (bytes === state.saved) {
    notes.push(state.inFlight === null ? 'file kept' : 'file old');
  } else if (state.inFlight !== null && bytes === state.inFlight) {
    notes.push('file new');
    state.beforeKilledSave = state.saved;
    state.saved = bytes;
    state.diskAhead = true;
  } else {
    figures.torn++;
    faults.push(`round ${round}: the file holds ${visible(bytes.slice(-80))}, neither the saved nor the new content`);
    state.saved = bytes;
  }
  state.inFlight = null;

  const others = readdirSync(folder).filter((name) => name !== FILE_NAME);
  if (others.length > 0) {
    figures.leftovers++;
    faults.push(`round ${round}: left beside the file: ${others.join(', ')}`);
    for (const name of others) rmSync(join(folder, name), { force: true });
  }

  const restored = shown.trimEnd();
  const typed = state.typed.trimEnd();
  if (!typed.startsWith(restored)) {
    figures.foreign++;
    faults.push(`round ${round}: restored text is not what was typed: …${visible(restored.slice(-60))} vs …${visible(typed.slice(-60))}`);
  } else if (restored.length < state.stored.trimEnd().length) {
    figures.lost++;
    faults.push(`round ${round}: the store had ${state.stored.length - restored.length} more characters than came back`);
  } else if (state.variant === 'ended by the close' && restored !== typed) {
    figures.lost++;
    faults.push(`round ${round}: the window closed by itself and ${typed.length - restored.length} characters did not come back`);
  } else if (restored === typed) {
    figures.restored.all++;
    notes.push('all text back');
  } else {
    figures.restored.partial++;
    notes.push(`${typed.length - restored.length} characters not back`);
  }
  // Text the writer's windows have passed before the kill: followed by a pause of its
  // delay, or handed over longer ago than its longest wait (the write itself comes on top).
  const handed = state.timeline;
  const afterPause = handed.filter((t, i) => (handed[i + 1]?.at ?? state.killedAt) - t.at >= CHECKPOINT_DELAY_MS).at(-1)?.text ?? '';
  const afterLongest = handed.filter((t) => t.at <= state.killedAt - LONGEST_CHECKPOINT_WAIT_MS).at(-1)?.text ?? '';
  if (typed.startsWith(restored)) {
    if (restored.length < afterPause.trimEnd().length) figures.lostAfterPause++;
    if (restored.length < afterLongest.trimEnd().length) figures.lostAfterLongestWait++;
  }
  const gap = state.timeline.length > 0 ? Math.round(state.killedAt - state.timeline.at(-1).at) : null;
  state.typed = shown;
  state.stored = shown;
  state.timeline = [];
  state.killedAt = undefined;
  const label = `${state.lastMode}${state.variant ? ` (${state.variant})` : ''}`;
  state.variant = undefined;
  return `${label}, killed ${gap} ms after the last key: ${notes.join(', ')}`;
}

// Reads the store's session again whenever a commit writes the database or its journal
// while a round runs.
function watchStore(store, state) {
  let running = true;
  let again = false;
  let reading = null;
  const read = () => {
    if (reading) {
      again = true;
      return;
    }
    reading = (async () => {
      do {
        again = false;
        const paragraph = await readStoredParagraph(store);
        if (paragraph !== null && paragraph.length > state.stored.trimEnd().length) state.stored = paragraph;
      } while (again && running);
      reading = null;
    })();
  };
  // Readers touch the shared-memory index too; only the database and its journal tell
  // of a commit.
  const watcher = watch(dirname(store), (event, name) => {
    if (!name?.endsWith('-shm')) read();
  });
  read();
  return {
    stop: async () => {
      running = false;
      watcher.close();
      await reading;
    },
  };
}

// Lets the page draw `count` frames: the kill moments are counted in the page's own
// frames, so a busy machine moves them with the page instead of past it.
async function frames(session, count) {
  await session.executeAsync(
    'const done = arguments[arguments.length - 1]; let left = arguments[0];' +
      'const step = () => (left-- > 0 ? requestAnimationFrame(step) : done(true)); step();',
    [count],
  );
}

async function type(session, state, random) {
  const words = Array.from({ length: random.int(1, 4) }, () => random.pick(WORDS));
  const text = words.map((w) => ` ${w}`).join('');
  // Handed over in pieces, so a kill can fall between them. The caret goes to the end
  // of the paragraph first (End alone stops at the end of a wrapped line).
  const editor = await session.element(ACTIVE_EDITOR);
  for (const piece of text.match(/.{1,6}/g)) {
    await session.execute(
      `const range = document.createRange(); range.selectNodeContents(document.querySelector('${ACTIVE_EDITOR} > h1 + p'));` +
        'range.collapse(false); getSelection().removeAllRanges(); getSelection().addRange(range);',
    );
    await session.sendKeys(editor, piece);
    state.typed += piece;
    state.timeline.push({ at: performance.now(), text: state.typed });
  }
}

async function save(session) {
  await session.sendKeys(await session.element(ACTIVE_EDITOR), `${CONTROL}s${RELEASE}`);
}

function killNow(state, pids) {
  if (state.killedAt !== undefined) return;
  state.killedAt = performance.now();
  killAll(pids);
}

async function act(session, { mode, random, state, file, folder, pids, figures, faults }) {
  await session.click(await session.element(`${ACTIVE_EDITOR} > h1 + p`));
  await type(session, state, random);

  if (mode !== 'during-save' && random.next() < 0.5) {
    // A save that finishes: the title loses its mark once the file is written.
    await session.waitFor(`document.title.startsWith('● ')`);
    await save(session);
    if (state.diskAhead) figures.savedAfterKilledSave++;
    const refusal = `document.querySelector('.document-message')?.textContent.includes('changed outside')`;
    await session.waitFor(`!document.title.startsWith('● ') || ${state.diskAhead ? refusal : 'false'}`, 60000);
    if (state.diskAhead && (await session.execute(`return document.title.startsWith('● ') && !!(${refusal});`))) {
      // The killed save had renamed its file before the page heard of it, and the next
      // start took our own bytes for another program's change. The older bytes go back
      // and the save is made again, so that the rounds after it still count.
      figures.refusedAfterKilledSave++;
      faults.push('a save after a killed save was refused as an outside change, though the file held our own bytes');
      writeFileSync(file, state.beforeKilledSave);
      await save(session);
      await session.waitFor(`!document.title.startsWith('● ')`, 60000);
    }
    state.diskAhead = false;
    const onDisk = readFileSync(file, 'utf8');
    if (onDisk !== fileFor(state.typed.trimEnd())) {
      figures.typedOtherwise++;
      faults.push(`the editor held ${visible(onDisk.slice(-60))} where ${visible(fileFor(state.typed.trimEnd()).slice(-60))} was typed`);
      state.typed = paragraphOf(onDisk);
    }
    state.saved = onDisk;
    await type(session, state, random);
  }

  switch (mode) {
    case 'after-key':
      // Inside the checkpoint writer's delay (about ten frames).
      await frames(session, random.int(0, 10));
      return killNow(state, pids);
    case 'settled': {
      // The store has the text; the kill comes at any moment after.
      const want = state.typed.trimEnd();
      await until(() => state.stored.trimEnd() === want, `the store held ${JSON.stringify(want.slice(-40))}`, 60000);
      await frames(session, random.int(0, 24));
      return killNow(state, pids);
    }
    case 'anytime':
      await frames(session, random.int(0, 90));
      return killNow(state, pids);
    case 'during-save': {
      await session.waitFor(`document.title.startsWith('● ')`);
      state.inFlight = fileFor(state.typed.trimEnd());
      const variant = random.int(0, 2);
      if (variant < 2) {
        // At the first sign of the save in the folder, or once the new bytes have a
        // name there (a hidden one, or the file's own after the rename), most often
        // before the page has heard the answer.
        const named = variant === 1;
        state.variant = named ? 'when the new bytes have a name in the folder' : 'at the first change in the folder';
        const seen = new Promise((resolve) => {
          const watcher = watch(folder, (event, name) => {
            if (named && !(name === FILE_NAME || name?.startsWith('.quorvane-'))) return;
            killNow(state, pids);
            watcher.close();
            resolve();
          });
          setTimeout(() => {
            watcher.close();
            resolve();
          }, 20000).unref();
        });
        // The kill may land before the key press has been answered.
        await save(session).catch((failure) => {
          if (state.killedAt === undefined) throw failure;
        });
        await seen;
        return killNow(state, pids);
      }
      const count = random.int(0, 4);
      state.variant = `${count} frames after Ctrl+S`;
      await save(session);
      await frames(session, count);
      return killNow(state, pids);
    }
    case 'close': {
      // Alt+F4 within the checkpoint writer's delay; the kill lands while the page closes.
      // Looked up by its title, which may still be changing after a save.
      const window = await poll(async () => findWindow(await session.execute('return document.title;')), 20000);
      if (!window) throw new Error('no window to close');
      execFileSync('xdotool', ['windowactivate', '--sync', window.id], { timeout: 20000 });
      await type(session, state, random);
      execFileSync('xdotool', ['key', 'alt+F4']);
      // The page may be gone before its frames are drawn: then the close has ended it.
      await frames(session, random.int(0, 15)).catch(() => {});
      if (!alive(pids[0])) {
        figures.endedByClose++;
        state.variant = 'ended by the close';
      }
      return killNow(state, pids);
    }
    default:
      throw new Error(`unknown mode ${mode}`);
  }
}
