// A long outline in the real program's web view, which pulls a list's view back to its end
// at once when the content under it gets shorter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, scratchHome, until } from './driver.mjs';

const LIST = '.outline-panel nav';

test('a long outline scrolled up a view at a time from its end keeps what it showed in view', async () => {
  const home = scratchHome();
  try {
    // A hundred headings that wrap, then a hundred that do not: each chunk drawn changes
    // the estimate of the others, most of them above the view.
    const name = (i) => (Math.floor(i / 100) % 2 === 0 ? 'of the plan, named at length to wrap' : '');
    const headings = Array.from({ length: 1500 }, (_, i) => `## Part ${i} ${name(i)}`);
    const file = join(home.root, 'parts.md');
    writeFileSync(file, `${['# Many parts', ...headings].join('\n\n')}\n`);
    const session = await Session.start({ env: home.env, args: [file] });
    try {
      await session.waitFor(`document.querySelectorAll('${LIST} > .outline-chunk').length > 10`, 60000);
      // The entry at a height below the list's top, or null over a chunk not drawn.
      const entryAt = (below) =>
        session.execute(
          `const list = document.querySelector('${LIST}');
           const box = list.getBoundingClientRect();
           const hit = document.elementFromPoint(box.left + 30, box.top + arguments[0])?.closest('.outline-heading');
           return hit && list.contains(hit) ? hit.title : null;`,
          [below],
        );
      await session.execute(`const list = document.querySelector('${LIST}'); list.scrollTop = list.scrollHeight;`);
      await until(() => entryAt(5), 'the end of the outline is drawn');
      const frames = (count) =>
        session.executeAsync(
          `const done = arguments[arguments.length - 1];
           let left = arguments[0];
           const next = () => (left-- > 0 ? requestAnimationFrame(next) : done(true));
           next();`,
          [count],
        );
      const view = await session.execute(`return document.querySelector('${LIST}').clientHeight;`);
      assert.ok(view > 100, `the list is ${view} px tall`);
      for (let step = 0; step < 14; step++) {
        const top = await entryAt(5);
        await session.execute(`document.querySelector('${LIST}').scrollTop -= arguments[0];`, [view - 20]);
        const lower = async () => `step ${step}: ${top} is one view lower (found ${await entryAt(view - 15)})`;
        await until(async () => (await entryAt(view - 15)) === top, lower, 10000);
        // The chunks the scroll brought near are drawn a frame or two later: still there.
        await frames(3);
        assert.equal(await entryAt(view - 15), top, await lower());
      }
    } finally {
      await session.close();
    }
  } finally {
    home.remove();
  }
});
