// The page as a phone's app: one game per save across tabs, the first run by touch alone through the page's
// text input, the first tap, a phone held sideways, the end of the game with "play again", and the service
// worker's offline copy (installable, offline, replaced by a new version).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  OUT_DIR, STEP_TIMEOUT, WEB_DIR, clickNode, consoleErrors, firstRun, frames, hasFirstFrame, newPlayer,
  nodePoint, openGame, openPage, record, scene, screens, startBrowser, waitForFirstFrame, waitForNode, waitForSaved, waitForScreen,
  waitForWholeContent,
} from './harness.mjs';
import { startServer } from './serve.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { if (env) await env.close(); });

// A phone in the hand: 390 x 844 CSS pixels at three device pixels each, a touch screen and no mouse.
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const PAGE_TEXTS = {
  en: { otherTab: 'The game is already open in another tab.', playHere: 'Play here', tap: 'Tap to play',
    ended: 'The game has ended.', playAgain: 'Play again', turn: 'Turn your phone upright to play.',
    movedAway: /now open in another tab/,
    loadFailed: 'The game could not be loaded. Check the connection and try again.', tryAgain: 'Try again',
    morePercent: (n) => `Downloading the game… ${n} %` },
  zh: { otherTab: '游戏已在另一个标签页中打开。', playHere: '在此处玩', tap: '点击开始游戏', ended: '游戏已结束。',
    playAgain: '再玩一次', turn: '请竖起手机进行游戏。', movedAway: /已在另一个标签页中打开/,
    loadFailed: '游戏加载失败，请检查网络后重试。', tryAgain: '重试', morePercent: (n) => `正在下载游戏… ${n}%` },
};

async function messageShown(page) {
  await page.locator('#message').waitFor({ state: 'visible', timeout: STEP_TIMEOUT });
  return { text: await page.locator('#message-text').textContent(), button: await page.locator('#message-button').textContent() };
}

async function touch(page, locator) {
  const box = await locator.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function shoot(page, name) {
  await page.screenshot({ path: join(OUT_DIR, `phone-${name}.png`) });
}

describe('one game per save', () => {
  test('a second tab shows the other-tab page; "play here" stops the first, which saves, and the second plays on that save', async () => {
    const context = await newPlayer(env);
    try {
      const first = await openGame(context, env.url, 'lang=en&mute=1');
      await firstRun(first, 'Alice');
      await waitForSaved(first);

      const second = await openPage(context, env.url, 'lang=en&mute=1');
      assert.deepEqual(await messageShown(second), { text: PAGE_TEXTS.en.otherTab, button: PAGE_TEXTS.en.playHere });
      await frames(second, 30);
      assert.equal(await hasFirstFrame(second), false, 'the second tab runs no game beside the first');

      // The first tab goes on playing and buys 200k: 200 000 coins on top of its wallet, saved.
      await clickNode(first, 'button_buycoins');
      const wallet = (await record(first)).money;
      await clickNode(first, 'offer_2/iapnode_root/button_buy');
      await first.locator('#purchase-buy').click();
      await first.waitForFunction((m) => JSON.parse(Module.ccall('kobal_web_record', 'string', [], [])).money > m,
        wallet, { timeout: STEP_TIMEOUT });
      const bought = (await record(first)).money;
      assert.equal(bought, wallet + 200000);

      await second.locator('#message-button').click();
      const moved = await messageShown(first);
      assert.match(moved.text, PAGE_TEXTS.en.movedAway, 'the first tab says where the game went');
      await waitForFirstFrame(second);
      await waitForScreen(second, 'StartMenuLayer');
      const taken = await record(second);
      assert.equal(taken.name, 'Alice');
      assert.equal(taken.money, bought, 'the second tab plays on with the purchase the first one made');
      assert.deepEqual(consoleErrors(first), []);
      assert.deepEqual(consoleErrors(second), []);
    } finally {
      await context.close();
    }
  });

  test('the other-tab page speaks the player\'s language', async () => {
    const context = await newPlayer(env, { locale: 'zh-CN' });
    try {
      await openGame(context, env.url, 'mute=1');
      const second = await openPage(context, env.url, 'mute=1');
      assert.deepEqual(await messageShown(second), { text: PAGE_TEXTS.zh.otherTab, button: PAGE_TEXTS.zh.playHere });
    } finally {
      await context.close();
    }
  });
});

// The phone's keyboard as the page sees it: text inserted into the focused input with no key events, a
// slip taken back with its delete key; in Chinese through the input method's composition, which reaches
// the field only once committed.
async function typeByTouch(page, name, lang) {
  const input = page.locator('#kobal-text-input');
  await input.waitFor({ state: 'visible', timeout: STEP_TIMEOUT });
  // The input covers the field, in the field's font size.
  const box = await input.boundingBox();
  const field = await nodeBox(page, 'node_input/input_name');
  for (const [a, b] of [[box.x, field.x], [box.y, field.y], [box.width, field.width], [box.height, field.height]]) {
    assert.ok(Math.abs(a - b) < 2, `the input sits at ${JSON.stringify(box)}, the field at ${JSON.stringify(field)}`);
  }
  const fontPx = await input.evaluate((e) => parseFloat(getComputedStyle(e).fontSize));
  assert.ok(fontPx > 8 && fontPx < box.height, `font ${fontPx} px in a ${box.height} px field`);
  await touch(page, input);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'kobal-text-input', 'the touch focused the input');
  const fieldText = () => page.evaluate(() => {
    const tree = JSON.parse(Module.ccall('kobal_web_scene_json', 'string', [], []));
    const find = (n) => n && (n.name === 'input_name' ? n : (n.children || []).map(find).find(Boolean));
    return find(tree).text;
  });
  if (lang === 'zh') {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'b', selectionStart: 1, selectionEnd: 1 });
    await frames(page, 4);
    assert.equal(await fieldText(), '', 'a composition reaches the field only once committed');
    await page.keyboard.insertText(`${name.slice(0, -1)}x`); // the input method commits its text
  } else {
    await page.keyboard.insertText(`${name.slice(0, -1)}x`);
  }
  await frames(page, 4);
  assert.equal(await fieldText(), `${name.slice(0, -1)}x`);
  await input.evaluate(() => document.execCommand('delete')); // the keyboard's delete key
  await page.keyboard.insertText(name.slice(-1));
}

async function nodeBox(page, path) {
  const fraction = await page.evaluate((p) => JSON.parse(Module.ccall('kobal_web_node_point', 'string',
    ['string'], [p])), path);
  const canvas = await page.locator('#canvas').boundingBox();
  return {
    x: canvas.x + (fraction[0] - fraction[2] / 2) * canvas.width,
    y: canvas.y + (fraction[1] - fraction[3] / 2) * canvas.height,
    width: fraction[2] * canvas.width,
    height: fraction[3] * canvas.height,
  };
}

describe('a phone', () => {
  for (const lang of ['en', 'zh']) {
    test(`the first run by touch alone, the name typed through the page's input (${lang}); the lobby, the 777 slot and the store`, async () => {
      const context = await newPlayer(env, PHONE);
      try {
        const page = await openGame(context, env.url, `lang=${lang}&mute=1`);
        const tapNode = async (path) => {
          await waitForNode(page, path);
          const at = await nodePoint(page, path);
          await page.touchscreen.tap(at.x, at.y);
          await frames(page, 4);
        };
        const name = lang === 'zh' ? 'Bo' : 'Ann';
        await firstRun(page, name, {
          tap: tapNode,
          type: async (p, n) => {
            await typeByTouch(p, n, lang);
            await shoot(p, `first-run-name-${lang}`);
          },
        });
        assert.equal((await record(page)).name, name);
        assert.equal(await page.locator('#kobal-text-input').isVisible(), false, 'the input goes with the field\'s focus');
        await shoot(page, `lobby-${lang}`);

        await tapNode('button_buycoins');
        await waitForNode(page, 'offer_0/iapnode_root/button_buy');
        await shoot(page, `store-${lang}`);
        await tapNode('button_close');
        const canvas = await page.locator('#canvas').boundingBox(); // the carousel's 777 button
        await page.touchscreen.tap(canvas.x + (320 / 640) * canvas.width, canvas.y + (1 - 905 / 1136) * canvas.height);
        await waitForScreen(page, 'LineLayer');
        await frames(page, 30);
        await shoot(page, `777-${lang}`);
        assert.deepEqual(consoleErrors(page), []);
      } finally {
        await context.close();
      }
    });
  }

  test('the first screen waits for a tap, so that the loading music can play', async () => {
    const context = await newPlayer(env, PHONE);
    try {
      const page = await openPage(context, env.url, 'lang=zh');
      const tap = page.locator('#tap');
      await tap.waitFor({ state: 'visible', timeout: STEP_TIMEOUT });
      assert.equal(await tap.textContent(), PAGE_TEXTS.zh.tap);
      await page.waitForFunction(() => Module.downloadProgress === 1, null, { timeout: STEP_TIMEOUT });
      await frames(page, 30);
      assert.equal(await hasFirstFrame(page), false, 'nothing starts before the tap');
      await touch(page, tap);
      await waitForFirstFrame(page);
      await waitForScreen(page, 'LoadingLayer');
      assert.equal(await tap.isVisible(), false);
    } finally {
      await context.close();
    }
  });

  test('held sideways, the page asks to turn the phone', async () => {
    const context = await newPlayer(env, { ...PHONE, viewport: { width: 844, height: 390 } });
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1');
      const turn = page.locator('#turn');
      assert.equal(await turn.isVisible(), true);
      assert.equal(await page.locator('#turn-text').textContent(), PAGE_TEXTS.en.turn);
      assert.equal(await page.locator('#canvas').isVisible(), false, 'no 220-pixel game beside it');
      await page.setViewportSize({ width: 390, height: 844 });
      assert.equal(await turn.isVisible(), false, 'upright, the game shows');
      assert.equal(await page.locator('#canvas').isVisible(), true);
    } finally {
      await context.close();
    }
  });

  // Escape on a computer, the back gesture on a phone (the game is the page's only history entry).
  const endings = [
    { how: 'Escape', lang: 'en', end: (page) => page.keyboard.press('Escape') },
    { how: 'the back gesture', lang: 'zh', end: (page) => page.evaluate(() => history.back()) },
  ];
  for (const ending of endings) {
    test(`${ending.how} in the lobby ends the game, saved; the ended page offers "play again" (${ending.lang})`, async () => {
      const context = await newPlayer(env);
      try {
        const page = await openGame(context, env.url, `lang=${ending.lang}&mute=1`);
        await firstRun(page, 'Carol');
        await ending.end(page);
        assert.deepEqual(await messageShown(page),
          { text: PAGE_TEXTS[ending.lang].ended, button: PAGE_TEXTS[ending.lang].playAgain });
        await waitForSaved(page);
        await page.locator('#message-button').click();
        await waitForFirstFrame(page);
        await waitForScreen(page, 'StartMenuLayer');
        assert.equal((await record(page)).name, 'Carol');
        assert.deepEqual(consoleErrors(page), []);
      } finally {
        await context.close();
      }
    });
  }
});

// The game starts on the loading screen's content (the first package); the rest comes in the second,
// kobal-slots-more.data, which the page fetches once the game is in.
describe('the download in two parts', () => {
  const MORE = '/kobal-slots-more.data';
  const advance = (page, seconds) => page.evaluate((s) => Module.ccall('kobal_web_advance', 'number', ['number'], [s]), seconds);
  // On the stepped clock the page hears of no frame: the running screen is read from the scene.
  const showing = async (page) => ((await scene(page)).children || [])[0]?.type;

  // The test server answers the second package itself: its length, then 63 % of it, and the rest only once
  // released.
  async function holdingServer() {
    const body = await readFile(join(WEB_DIR, MORE.slice(1)));
    const part = Math.ceil(body.length * 0.63);
    let release;
    const released = new Promise((done) => { release = done; });
    const held = { asked: false, release };
    held.server = await startServer(WEB_DIR, 0, {
      answer: async (path, res) => {
        if (path !== MORE) return false;
        held.asked = true;
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
        res.write(body.subarray(0, part));
        await released;
        res.end(body.subarray(part));
        return true;
      },
    });
    return held;
  }
  // Runs `body(held, context)` with a holding server and a new player, and lets everything go afterwards.
  async function whileHeld(contextOptions, body) {
    const held = await holdingServer();
    const context = await newPlayer(env, contextOptions);
    try {
      await body(held, context);
    } finally {
      held.release();
      await context.close();
      await held.server.close();
    }
  }
  const moreLine = (page) => page.evaluate(() => {
    const line = document.getElementById('more');
    return line.hidden ? null : line.textContent;
  });
  const waitForMoreLine = (page, text) => page.waitForFunction((t) => {
    const line = document.getElementById('more');
    return !line.hidden && line.textContent === t;
  }, text, { timeout: STEP_TIMEOUT });

  for (const lang of ['en', 'zh']) {
    test(`the loading screen runs while the second package is held back, shows how far it has come, and hands over once it has come (${lang})`, () => whileHeld(PHONE, async (held, context) => {
      const page = await openGame(context, held.server.url, `lang=${lang}&mute=1&clock=steps&sw=0`, { whole: false });
      await waitForScreen(page, 'LoadingLayer');
      await advance(page, 1);
      assert.equal(await moreLine(page), null, 'nothing waits while the coins fly');
      await advance(page, 11); // the seventy coins have long landed
      assert.equal(held.asked, true, 'the second package is asked for while the game runs');
      assert.equal(await showing(page), 'LoadingLayer', 'no lobby before its files');
      assert.match(await page.evaluate(() => Module.ccall('kobal_web_scene_json', 'string', [], [])), /"label_percent"[^}]*"100%"/);
      await waitForMoreLine(page, PAGE_TEXTS[lang].morePercent(63));
      assert.equal(await page.locator('#more').isVisible(), true);
      await page.screenshot({ path: join(OUT_DIR, `phone-waiting-${lang}.png`) });
      assert.deepEqual(consoleErrors(page), [], 'nothing on its way is called missing');

      held.release();
      await waitForWholeContent(page, STEP_TIMEOUT);
      assert.equal(await moreLine(page), null, 'the line goes the moment the package is in');
      for (let i = 0; i < 50 && (await showing(page)) === 'LoadingLayer'; i += 1) await advance(page, 0.1);
      assert.equal(await showing(page), 'StartMenuLayer');
      assert.equal(await moreLine(page), null);
      assert.deepEqual(consoleErrors(page), []);
    }));
  }

  test('an opened start waits for the second package with the line shown', () => whileHeld({}, async (held, context) => {
    const page = await openPage(context, held.server.url, 'lang=en&mute=1&sw=0&open=line');
    await waitForMoreLine(page, PAGE_TEXTS.en.morePercent(63));
    assert.equal(await hasFirstFrame(page), false, 'the machine waits for its files');
    held.release();
    await waitForScreen(page, 'LineLayer');
    assert.equal(await moreLine(page), null);
    assert.deepEqual(consoleErrors(page), []);
  }));

  test('with the second package already in, the line never shows', async () => {
    const server = await startServer(WEB_DIR);
    const context = await newPlayer(env);
    // Whether the line was ever shown, from the page's first moment.
    await context.addInitScript(() => {
      window.kobalMoreShown = false;
      new MutationObserver(() => {
        const line = document.getElementById('more');
        if (line && !line.hidden) window.kobalMoreShown = true;
      }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    try {
      const page = await openGame(context, server.url, 'lang=en&mute=1&clock=steps&sw=0');
      for (let i = 0; i < 60 && (await showing(page)) !== 'StartMenuLayer'; i += 1) await advance(page, 0.5);
      assert.equal(await showing(page), 'StartMenuLayer');
      assert.equal(await page.locator('#more').count(), 1, 'the page has the line, kept hidden');
      assert.equal(await page.evaluate(() => window.kobalMoreShown), false);
    } finally {
      await context.close();
      await server.close();
    }
  });

  for (const lang of ['zh', 'en']) {
    test(`a second package that cannot be downloaded ends the game with the load-failure page (${lang})`, async () => {
      const server = await startServer(WEB_DIR, 0, {
        answer: (path, res) => {
          if (path !== MORE) return false;
          res.writeHead(503, { 'Content-Type': 'text/plain' }).end('unavailable');
          return true;
        },
      });
      const context = await newPlayer(env);
      try {
        const page = await openPage(context, server.url, `lang=${lang}&mute=1&sw=0`);
        assert.deepEqual(await messageShown(page), { text: PAGE_TEXTS[lang].loadFailed, button: PAGE_TEXTS[lang].tryAgain });
        await frames(page, 10);
        assert.equal((await screens(page)).includes('StartMenuLayer'), false, 'no game without its files');
        assert.equal(await page.locator('#message').isVisible(), true, 'the page stays');
      } finally {
        await context.close();
        await server.close();
      }
    });
  }
});

describe('the app on the home screen', () => {
  test('installable; offline once loaded; a new version replaces the kept one at the next start', async () => {
    // A copy of the page on a server of its own, which the test changes and stops.
    const dir = await mkdtemp(join(tmpdir(), 'kobal-web-app-'));
    await cp(WEB_DIR, dir, { recursive: true });
    let server = await startServer(dir);
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, server.url, 'lang=en&mute=1');
      await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: STEP_TIMEOUT });
      const cdp = await context.newCDPSession(page);
      // The test's browser profiles are private ones, which never install anything: that answer aside,
      // Chromium finds nothing missing.
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
      const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
      assert.equal(manifest.display, 'standalone');
      assert.equal(manifest.orientation, 'portrait');
      assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);

      // A new version on the server: the page is changed, and so is its worker's version.
      const worker = await readFile(join(dir, 'sw.js'), 'utf8');
      const version = /const VERSION = '([^']+)'/.exec(worker)[1];
      await writeFile(join(dir, 'sw.js'), worker.replace(version, `${version}-next`));
      const html = await readFile(join(dir, 'index.html'), 'utf8');
      await writeFile(join(dir, 'index.html'), html.replace('<head>', '<head>\n<meta name="kobal-test-build" content="next">'));
      // Later than the copy by more than the second Last-Modified resolves, as a real new version is.
      const later = new Date(Date.now() + 10_000);
      for (const file of ['sw.js', 'index.html']) await utimes(join(dir, file), later, later);
      const isNext = () => page.evaluate(() => !!document.querySelector('meta[name="kobal-test-build"]'));

      // Starts go on until the new version runs (the start that finds it fetches it beside the old one).
      for (let start = 0; start < 3 && !(await isNext().catch(() => false)); start += 1) {
        try {
          await page.reload();
          await waitForFirstFrame(page);
          // The new version is in place once its worker has taken over and removed the old copy.
          await page.evaluate(async (v) => {
            for (let i = 0; i < 200; i += 1) {
              if (JSON.stringify(await caches.keys()) === JSON.stringify([`kobal-slots-${v}-next`])) return;
              await new Promise((done) => setTimeout(done, 100));
            }
          }, version);
        } catch (err) {
          // The start that found the new version may start again on it by itself.
          if (!/context was destroyed|navigat/i.test(String(err))) throw err;
        }
      }
      await waitForFirstFrame(page);
      assert.equal(await isNext(), true, 'the new version runs');
      assert.deepEqual(await page.evaluate(() => caches.keys()), [`kobal-slots-${version}-next`], 'the old copy is gone');
      const kept = await page.evaluate(async (key) => (await (await caches.open(key)).keys()).map((r) => new URL(r.url).pathname), `kobal-slots-${version}-next`);
      for (const file of ['/kobal-slots.data', '/kobal-slots-more.data', '/kobal-slots-more.js']) assert.ok(kept.includes(file), `${file} is kept`);

      // No network at all: the server is stopped.
      await server.close();
      server = null;
      await page.reload();
      await waitForFirstFrame(page);
      await waitForScreen(page, 'StartMenuLayer');
      assert.equal(await isNext(), true, 'offline, the kept version starts');
    } finally {
      await context.close();
      if (server) await server.close();
      await rm(dir, { recursive: true, force: true });
    }
  });
});
