// The start-up path of the real program, step by step: from exec to the editor's first
// frame, with no file and with a note named on the command line. The program writes its
// marks (host and page, on one monotonic clock) when QUORVANE_STARTUP_TRACE names a file;
// this prints, per step, the median milliseconds after exec, and the peak memory of the
// process tree. Several binaries run interleaved, so that their figures share the
// machine's state. Run on demand (starts its own Xvfb and openbox without a DISPLAY):
//   node bench/startup_path.mjs [--runs 7] [--file NOTE.md] [--case empty|file]
//                               [--binary [NAME=]PATH ...]   (default build/quorvane)
//                               [--env NAME:KEY=VALUE ...]   (more environment for one binary)
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, chmodSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = new URL('..', import.meta.url).pathname;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function parseArguments(argv) {
  const options = { runs: 7, file: null, cases: [], binaries: [], env: {} };
  for (let i = 0; i < argv.length; i++) {
    const value = argv[i + 1];
    if (argv[i] === '--runs') options.runs = Number(value);
    else if (argv[i] === '--file') options.file = resolve(value);
    else if (argv[i] === '--case') options.cases.push(value);
    else if (argv[i] === '--binary') {
      const [name, path] = value.includes('=') ? value.split(/=(.*)/s) : [`#${options.binaries.length + 1}`, value];
      options.binaries.push({ name, path: resolve(path) });
    } else if (argv[i] === '--env') {
      const [, name, key, setting] = /^([^:]*):([^=]*)=(.*)$/s.exec(value) ?? [];
      if (!name) throw new Error(`--env takes NAME:KEY=VALUE, not ${value}`);
      (options.env[name] ??= {})[key] = setting;
    } else throw new Error(`unknown argument ${argv[i]}`);
    i++;
  }
  if (options.binaries.length === 0) options.binaries.push({ name: 'build', path: join(root, 'build/quorvane') });
  if (options.cases.length === 0) options.cases = ['empty', 'file'];
  return options;
}

// The steps in the order the program takes them; a name ending in "-drawn" is the
// first time the window drew the web view after the page's mark of that name.
const STEPS = [
  ['main', 'process started (main entered)'],
  ['gtk', 'GTK initialised'],
  ['web-context', 'web context created'],
  ['window', 'window and web view created, page requested'],
  ['setup', 'store opened, state registered (setup step)'],
  ['navigation', 'page navigation started'],
  ['page-committed', 'page committed'],
  ['script', 'scripts evaluated (page script runs)'],
  ['shell', 'shell rendered'],
  ['shell-drawn', 'shell drawn'],
  ['page-loaded', 'page loaded (load event)'],
  ['restored', 'session restored, launch files taken (three host calls)'],
  ['tabs', "tabs shown (also waits for the editor's code)"],
  ['editor', 'editor ready'],
  ['editor-drawn', 'first frame with the editor'],
];

// A note of about `size` bytes in the mix of a typical one: mostly prose with marks and
// links under headings, lists, and now and then a code block, a table or a quote.
function sampleNote(size) {
  const prose =
    'It runs on long enough to wrap across the width of the window, as notes usually do when ' +
    'they are written in sentences rather than in bullet points, and it says little of note. ';
  const parts = [];
  for (let i = 1; parts.join('').length < size; i++) {
    parts.push(`## Section ${i}\n\n`);
    parts.push(`Paragraph ${i} has **strong text**, *emphasis*, \`inline code\` and a [link](https://example.com/${i}). ${prose.repeat(3)}\n\n`);
    parts.push(`${prose.repeat(2)}\n\n`);
    parts.push(`- first item of list ${i}\n- second item with *emphasis*\n  - a nested item\n- third item\n\n`);
    if (i % 4 === 0) parts.push('```js\n' + `function section${i}(value) {\n  return value * ${i};\n}\n` + '```\n\n');
    if (i % 10 === 0) parts.push(`| Name | Value |\n| --- | --- |\n| row ${i} | ${i * 3} |\n| other | text |\n\n`);
    if (i % 8 === 0) parts.push(`> A quoted remark in section ${i}.\n\n`);
  }
  return parts.join('');
}

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) ?? []));
  return out;
}

const TICKS_PER_SECOND = 100;

// User and system time of one process, in milliseconds.
function cpuMs(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
  } catch {
    return 0;
  }
}

function rssKb(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const name = /^Name:\s*(.*)$/m.exec(status)?.[1] ?? '?';
    return { name, kb: Number(/^VmRSS:\s*(\d+)/m.exec(status)?.[1] ?? 0) };
  } catch {
    return { name: '?', kb: 0 };
  }
}

function readMarks(path) {
  const marks = new Map();
  if (!existsSync(path)) return marks;
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    const [name, ns] = line.split('\t');
    if (name && ns && !marks.has(name)) marks.set(name, BigInt(ns));
  }
  return marks;
}

async function startDisplay() {
  if (process.env.DISPLAY) return { display: process.env.DISPLAY, stop: () => {} };
  const display = `:${200 + Math.floor(Math.random() * 300)}`;
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  for (let i = 0; i < 100 && !existsSync(`/tmp/.X11-unix/X${display.slice(1)}`); i++) await sleep(50);
  const wm = spawn('openbox', [], { stdio: 'ignore', env: { ...process.env, DISPLAY: display } });
  await sleep(500);
  return {
    display,
    stop: () => {
      wm.kill();
      xvfb.kill();
    },
  };
}

async function oneRun(binary, args, display, extraEnv) {
  const scratch = mkdtempSync(join(tmpdir(), 'quorvane-startup-'));
  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    DISPLAY: display,
    DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
    GDK_BACKEND: 'x11',
    HOME: join(scratch, 'home'),
    XDG_CONFIG_HOME: join(scratch, 'config'),
    XDG_DATA_HOME: join(scratch, 'data'),
    XDG_CACHE_HOME: join(scratch, 'cache'),
    XDG_RUNTIME_DIR: join(scratch, 'run'),
    QUORVANE_SKIP_NOTEPAD_IMPORT: '1',
    QUORVANE_STARTUP_TRACE: join(scratch, 'trace.tsv'),
    ...extraEnv,
  };
  for (const key of ['HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR'])
    mkdirSync(env[key], { recursive: true });
  chmodSync(env.XDG_RUNTIME_DIR, 0o700);
  const t0 = process.hrtime.bigint();
  const program = spawn(binary, args, { env, stdio: 'ignore', detached: true });
  let peak = 0;
  let peakTree = [];
  let drawnAt = null;
  const cpuAtFrame = {};
  const deadline = Date.now() + 60_000;
  // The tree's memory until a second after the editor's first frame.
  while (Date.now() < deadline && program.exitCode === null) {
    const tree = descendants(program.pid).map((pid) => {
      const memory = rssKb(pid);
      return { pid, kb: memory.kb, name: pid === program.pid ? 'the program' : memory.name };
    });
    const total = tree.reduce((sum, p) => sum + p.kb, 0);
    if (total > peak) {
      peak = total;
      peakTree = tree;
    }
    if (drawnAt === null && readMarks(env.QUORVANE_STARTUP_TRACE).has('editor-drawn')) {
      drawnAt = Date.now();
      // The processor time spent until the first frame varies less with the machine's load.
      for (const p of tree) cpuAtFrame[p.name] = (cpuAtFrame[p.name] ?? 0) + cpuMs(p.pid);
    }
    if (drawnAt !== null && Date.now() - drawnAt > 1000) break;
    await sleep(20);
  }
  try {
    process.kill(-program.pid, 'SIGTERM');
  } catch {
    // already gone
  }
  for (let i = 0; i < 100 && program.exitCode === null && program.signalCode === null; i++) await sleep(20);
  try {
    process.kill(-program.pid, 'SIGKILL');
  } catch {
    // ended
  }
  const marks = readMarks(env.QUORVANE_STARTUP_TRACE);
  rmSync(scratch, { recursive: true, force: true });
  const steps = {};
  for (const [name, ns] of marks) steps[name] = Number(ns - t0) / 1e6;
  const byName = {};
  for (const p of peakTree) byName[p.name] = (byName[p.name] ?? 0) + p.kb;
  return { steps, peakKb: peak, byName, cpuAtFrame };
}

const median = (values) => {
  const sorted = values.filter((v) => v !== undefined).sort((a, b) => a - b);
  if (sorted.length === 0) return undefined;
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// A desktop session has a session bus, and GTK and WebKit talk to it at start.
if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  const child = spawn('dbus-run-session', ['--', process.execPath, ...process.argv.slice(1)], { stdio: ['ignore', 'inherit', 'ignore'] });
  child.on('exit', (code) => process.exit(code ?? 1));
} else {
  await main();
}

async function main() {
const options = parseArguments(process.argv.slice(2));
let note = options.file;
const noteDir = mkdtempSync(join(tmpdir(), 'quorvane-startup-note-'));
if (note === null && options.cases.includes('file')) {
  note = join(noteDir, 'note-100k.md');
  writeFileSync(note, sampleNote(100 * 1024));
}
for (const b of options.binaries) if (!existsSync(b.path)) throw new Error(`no binary at ${b.path} (make app builds build/quorvane)`);

const { display, stop } = await startDisplay();
const results = new Map();
try {
  const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`load before: ${load()}`);
  // Run 0 of each warms the disk cache and is not counted.
  for (let run = 0; run <= options.runs; run++) {
    for (const kase of options.cases) {
      // The order rotates, so that no binary always follows the same one.
      const order = options.binaries.map((_, i, all) => all[(i + run) % all.length]);
      for (const b of order) {
        const result = await oneRun(b.path, kase === 'file' ? [note] : [], display, options.env[b.name] ?? {});
        if (run === 0) continue;
        const key = `${b.name} ${kase}`;
        if (!results.has(key)) results.set(key, []);
        results.get(key).push(result);
      }
    }
  }
  console.log(`load after: ${load()}`);
} finally {
  stop();
  rmSync(noteDir, { recursive: true, force: true });
}

const keys = [...results.keys()];
const format = (v) => (v === undefined ? '—' : v.toFixed(0));
console.log(`\nmilliseconds after exec, median of ${options.runs} runs${note && options.cases.includes('file') ? ` (file: ${options.file ?? '100 KiB sample'})` : ''}\n`);
console.log(['step', ...keys].join('\t'));
for (const [name, label] of STEPS)
  console.log([`${label} [${name}]`, ...keys.map((k) => format(median(results.get(k).map((r) => r.steps[name]))))].join('\t'));
// Marks the program writes beyond the steps above, in their order.
const known = new Set(STEPS.map(([name]) => name));
const others = [...new Set(keys.flatMap((k) => results.get(k).flatMap((r) => Object.keys(r.steps))))].filter((n) => !known.has(n));
const at = (n) => median(keys.flatMap((k) => results.get(k).map((r) => r.steps[n])));
for (const name of others.sort((a, b) => at(a) - at(b)))
  console.log([`  [${name}]`, ...keys.map((k) => format(median(results.get(k).map((r) => r.steps[name]))))].join('\t'));
const cpuNames = [...new Set(keys.flatMap((k) => results.get(k).flatMap((r) => Object.keys(r.cpuAtFrame))))].sort();
const cpuTotal = (r) => Object.values(r.cpuAtFrame).reduce((a, b) => a + b, 0);
console.log(['processor time of the tree until the first frame, ms', ...keys.map((k) => format(median(results.get(k).map(cpuTotal))))].join('\t'));
for (const n of cpuNames)
  console.log([`  of which ${n}, ms`, ...keys.map((k) => format(median(results.get(k).map((r) => r.cpuAtFrame[n] ?? 0))))].join('\t'));
console.log(['peak RSS of the tree, MiB', ...keys.map((k) => format(median(results.get(k).map((r) => r.peakKb / 1024))))].join('\t'));
const names = [...new Set(keys.flatMap((k) => results.get(k).flatMap((r) => Object.keys(r.byName))))].sort();
for (const n of names)
  console.log([`  of which ${n}, MiB`, ...keys.map((k) => format(median(results.get(k).map((r) => (r.byName[n] ?? 0) / 1024))))].join('\t'));
}
