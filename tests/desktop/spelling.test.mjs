// Spelling in the real program: a typed misspelling is underlined, the right-click menu
// corrects it, and a word added to the personal dictionary stays unmarked after a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Session, scratchHome } from './driver.mjs';

const ACTIVE_EDITOR = 'section[role=tabpanel]:not([hidden]) .ProseMirror';
const END = '\uE010';

const underlined = (word) =>
  `Array.from(document.querySelectorAll('${ACTIVE_EDITOR} .spelling-error')).some((e) => e.textContent === ${JSON.stringify(word)})`;

async function typeAtEnd(session, text) {
  const last = await session.element(`${ACTIVE_EDITOR} > :last-child`);
  await session.click(last);
  await session.sendKeys(await session.element(ACTIVE_EDITOR), `${END}${text}`);
}

// A right-click on the underline of `word`, as the mouse sends it.
async function rightClick(session, word) {
  const element = await session.execute(
    `return Array.from(document.querySelectorAll('${ACTIVE_EDITOR} .spelling-error')).find((e) => e.textContent === arguments[0]);`,
    [word],
  );
  const id = Object.values(element)[0];
  await session.request('POST', `/session/${session.id}/actions`, {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': id }, x: 0, y: 0 },
          { type: 'pointerDown', button: 2 },
          { type: 'pointerUp', button: 2 },
        ],
      },
    ],
  });
  await session.request('DELETE', `/session/${session.id}/actions`);
}

async function menuEntry(session, text) {
  await session.waitFor(
    `Array.from(document.querySelectorAll('.spelling-context-menu button')).some((b) => b.textContent === ${JSON.stringify(text)})`,
  );
  const element = await session.execute(
    `return Array.from(document.querySelectorAll('.spelling-context-menu button')).find((b) => b.textContent === arguments[0]);`,
    [text],
  );
  return Object.values(element)[0];
}

test('a misspelt word is underlined, corrected from the menu, and a dictionary word stays unmarked after a restart', async () => {
  const home = scratchHome();
  try {
    let session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')`);
    await typeAtEnd(session, 'I saw teh cat near Quorvanish hills. ');
    await session.waitFor(underlined('teh'));
    await session.waitFor(underlined('Quorvanish'));
    assert.equal(await session.execute(`return document.querySelector('${ACTIVE_EDITOR}').getAttribute('spellcheck');`), 'false');

    await rightClick(session, 'teh');
    await session.click(await menuEntry(session, 'the'));
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}').textContent.includes('I saw the cat near')`);
    await session.waitFor(`!document.querySelector('.spelling-context-menu')`);

    await rightClick(session, 'Quorvanish');
    await session.click(await menuEntry(session, 'Add to personal dictionary'));
    await session.waitFor(`!(${underlined('Quorvanish')})`);
    // The dictionary is stored before the program goes.
    let stored;
    for (let tries = 0; tries < 100 && !stored?.ok?.dictionary?.includes('Quorvanish'); tries++)
      stored = await session.invoke('load_appearance');
    assert.ok(stored.ok.dictionary.includes('Quorvanish'), JSON.stringify(stored));
    await session.close();

    session = await Session.start({ env: home.env });
    await session.waitFor(`document.querySelector('${ACTIVE_EDITOR}')`);
    await typeAtEnd(session, ' Quorvanish again, and wrold. ');
    await session.waitFor(underlined('wrold'));
    assert.equal(await session.execute(`return ${underlined('Quorvanish')};`), false);
    await session.close();
  } finally {
    home.remove();
  }
});
