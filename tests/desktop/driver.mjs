// A small WebDriver client for the real program: starts WebKitWebDriver with a
// scratch home, opens a session on the binary and talks to its page.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, chmodSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const binary = process.env.QUORVANE_BINARY ?? new URL('../../build-test/quorvane', import.meta.url).pathname;

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Asks `check` again and again until it gives a truthy value, which is returned; past
// the deadline its last answer is returned.
export async function poll(check, timeoutMs = 30000, intervalMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value || Date.now() > deadline) return value;
    await sleep(intervalMs);
  }
}

// As `poll`, but failing past the deadline; `what` is said (a function gives more to say).
export async function until(check, what, timeoutMs = 20000) {
  const value = await poll(check, timeoutMs, 50);
  if (!value) throw new Error(`timed out waiting until ${typeof what === 'function' ? await what() : what}`);
  return value;
}

function childPids(pid) {
  try {
    return execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean).map(Number);
  } catch {
    return []; // pgrep exits 1 when there is none
  }
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// The program the session's driver started.
export function programPid(session) {
  return Number(execFileSync('pgrep', ['-P', String(session.driver.pid)], { encoding: 'utf8' }).trim().split('\n')[0]);
}

// Temporary home folders, so no test touches the real ones.
export function scratchHome() {
  const root = mkdtempSync(join(tmpdir(), 'quorvane-desktop-'));
  const env = {
    ...process.env,
    HOME: join(root, 'home'),
    XDG_CONFIG_HOME: join(root, 'home', '.config'),
    XDG_RUNTIME_DIR: join(root, 'run'),
    LOCALAPPDATA: join(root, 'localappdata'),
    ENCHANT_CONFIG_DIR: join(root, 'enchant'),
    ASAN_OPTIONS: 'detect_leaks=0',
  };
  for (const key of ['HOME', 'XDG_CONFIG_HOME', 'XDG_RUNTIME_DIR', 'LOCALAPPDATA', 'ENCHANT_CONFIG_DIR'])
    mkdirSync(env[key], { recursive: true });
  chmodSync(env.XDG_RUNTIME_DIR, 0o700);
  return { root, env, remove: () => rmSync(root, { recursive: true, force: true }) };
}

// Drivers whose session was never closed (a test that failed before its close): they and
// their programs go when the test file ends, instead of keeping it running.
const openDrivers = new Set();
process.on('exit', () => {
  for (const driver of openDrivers) {
    for (const pid of childPids(driver.pid)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // ended already
      }
    }
    driver.kill('SIGKILL');
  }
});

export class Session {
  // `program` runs in place of the binary (a wrapper that ends by running it).
  static async start({ env, args = [], cwd, program = binary } = {}) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, cwd, stdio: ['ignore', 'ignore', 'pipe'] });
    openDrivers.add(driver);
    // Every wait polls with timers and requests, so the driver itself need not hold the test alive.
    driver.unref();
    driver.stderr.unref();
    let log = '';
    driver.stderr.on('data', (d) => (log += d));
    const base = `http://127.0.0.1:${port}`;
    for (const deadline = Date.now() + 30000; Date.now() < deadline; ) {
      try {
        const r = await fetch(`${base}/status`);
        if (r.ok) break;
      } catch {
        await sleep(50);
      }
    }
    const session = new Session(base, driver, () => log);
    const created = await session.request('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation', ...args] } },
      },
    });
    session.id = created.sessionId;
    await session.waitFor('document.readyState === "complete" && !!document.getElementById("root")');
    return session;
  }

  constructor(base, driver, log) {
    this.base = base;
    this.driver = driver;
    this.log = log;
  }

  async request(method, path, body) {
    const r = await fetch(this.base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json();
    if (json.value && json.value.error) throw new Error(`${json.value.error}: ${json.value.message}\n${this.log()}`);
    return json.value;
  }

  // Runs a function body in the page; `arguments` are the given args.
  execute(script, args = []) {
    return this.request('POST', `/session/${this.id}/execute/sync`, { script, args });
  }

  // Runs an async body: it gets `done` as its last argument.
  executeAsync(script, args = []) {
    return this.request('POST', `/session/${this.id}/execute/async`, { script, args });
  }

  // Invokes a host command or shell operation from the page; answers {ok} or {err}.
  invoke(command, args = {}) {
    return this.executeAsync(
      'const done = arguments[arguments.length - 1];' +
        'window.__KESTI_INTERNALS__.invoke(arguments[0], arguments[1]).then((v) => done({ ok: v }), (e) => done({ err: String(e) }));',
      [command, args],
    );
  }

  async element(css) {
    const found = await this.request('POST', `/session/${this.id}/element`, { using: 'css selector', value: css });
    return Object.values(found)[0];
  }

  click(element) {
    return this.request('POST', `/session/${this.id}/element/${element}/click`, {});
  }

  // Types as the keyboard would; "\uE009" holds Control until "\uE000".
  sendKeys(element, text) {
    return this.request('POST', `/session/${this.id}/element/${element}/value`, { text });
  }

  // Generous: a loaded 2-core machine starts the program and its web view slowly.
  async waitFor(expression, timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      try {
        if (await this.execute(`return !!(${expression});`)) return;
      } catch {
        // the page may still be loading
      }
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${expression}`);
  }

  async close() {
    const programs = childPids(this.driver.pid);
    try {
      if (this.id) await this.request('DELETE', `/session/${this.id}`);
    } catch {
      // the program may have ended already
    }
    this.driver.kill();
    openDrivers.delete(this.driver);
    // A program that outlives its session (a page holding its close back, say) would keep
    // the driver's stderr open and the test file from ending: it goes after a grace period.
    await poll(() => !programs.some(alive), 10000);
    for (const pid of programs.filter(alive)) process.kill(pid, 'SIGKILL');
    // Killed, its windows stay on screen until it has gone; the next test's clicks must not land on them.
    await poll(() => !programs.some(alive), 10000);
    this.driver.stderr?.destroy();
  }
}

// The X server's window tree. A window that goes while xwininfo walks the tree makes it fail
// with BadWindow; the walk is simply made again.
export function windowTree() {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      if (attempt >= 5) throw error;
    }
  }
}

// The X window of the program (by its title), with its size and decoration.
export function findWindow(title) {
  const out = windowTree();
  // GDK's 10 x 10 leader window carries the same name; take the real one.
  const windows = out
    .split('\n')
    .filter((l) => l.includes(`"${title}": ("quorvane"`))
    .map((l) => {
      const [, width, height] = l.match(/(\d+)x(\d+)\+/);
      return { id: l.trim().split(/\s+/)[0], width: Number(width), height: Number(height) };
    })
    .filter((w) => w.width > 10 || w.height > 10);
  return windows[0] ?? null;
}
