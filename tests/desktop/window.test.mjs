// The real program under Xvfb: its main window, its page and the bridge to the host.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { Session, scratchHome, findWindow } from './driver.mjs';

let home;
let session;

before(async () => {
  home = scratchHome();
  session = await Session.start({ env: home.env });
});

after(async () => {
  await session?.close();
  home?.remove();
});

test('the main window is 1100 x 800, titled by its page, without native decorations', async () => {
  await session.waitFor("document.title.endsWith(' — Quorvane')");
  const window = findWindow(await session.execute('return document.title;'));
  assert.ok(window, 'no window titled by the page');
  assert.equal(window.width, 1100);
  assert.equal(window.height, 800);
  const hints = execFileSync('xprop', ['-id', window.id, '_MOTIF_WM_HINTS'], { encoding: 'utf8' });
  // flags 0x2 (decorations given) with decorations 0
  assert.match(hints, /=\s*0x2, 0x0, 0x0/);
});

test('the embedded page is drawn', async () => {
  const window = findWindow(await session.execute('return document.title;'));
  await session.waitFor('!document.getElementById("frame-tb-bootstrap")');
  const shot = join(home.root, 'window.png');
  // The web view draws through the compositor: read the screen where the window is.
  const info = execFileSync('xwininfo', ['-id', window.id], { encoding: 'utf8' });
  const x = info.match(/Absolute upper-left X:\s+(-?\d+)/)[1];
  const y = info.match(/Absolute upper-left Y:\s+(-?\d+)/)[1];
  let deviation = 0;
  // The first frame may still be on its way.
  for (const deadline = Date.now() + 30000; Date.now() < deadline && deviation <= 0.01; ) {
    await new Promise((r) => setTimeout(r, 250));
    execFileSync('import', ['-window', 'root', '-crop', `${window.width}x${window.height}+${x}+${y}`, shot]);
    deviation = Number(execFileSync('convert', [shot, '-format', '%[fx:standard_deviation]', 'info:'], { encoding: 'utf8' }));
  }
  assert.ok(deviation > 0.01, `the window looks blank (deviation ${deviation})`);
});

test('the page is served from the program under its policy', async () => {
  assert.deepEqual(await session.execute('return window.__quorvanePolicyViolations;'), []);
  // An inline script is refused; the violation report carries the served policy.
  const report = await session.executeAsync(`
    const done = arguments[0];
    document.addEventListener('securitypolicyviolation', (e) => done({ directive: e.effectiveDirective, policy: e.originalPolicy, ran: !!window.__inlineRan }), { once: true });
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true';
    document.body.appendChild(s);
  `);
  assert.equal(await session.execute('return location.href;'), 'quorvane://localhost/index.html');
  assert.match(report.directive, /^script-src/);
  assert.equal(report.ran, false);
  assert.match(report.policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')+; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; connect-src ipc: http:\/\/ipc\.localhost blob:$/);
});

test('the page invokes the host and gets exactly its answer', async () => {
  assert.deepEqual(await session.invoke('plugin:app|version'), { ok: '0.1.0' });
  assert.deepEqual(await session.invoke('plugin:app|identifier'), { ok: 'app.quorvane.desktop' });
  assert.deepEqual(await session.invoke('no_such_command'), { err: 'Command no_such_command not found' });
  assert.match((await session.invoke('plugin:window|maximize')).err, /not allowed/);
  assert.match((await session.invoke('plugin:dialog|open')).err, /not allowed/);
  assert.match((await session.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' })).err, /Not allowed to open url/);
});

test('a host command answers through the dispatch', async () => {
  const answer = await session.invoke('open_recent', {});
  assert.deepEqual(answer, { err: 'invalid args `path` for command `open_recent`: command open_recent missing required key path' });
});
