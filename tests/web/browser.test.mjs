// The game's web page in Debian's Chromium (WebGL 1 on SwiftShader): loading, the save in IndexedDB, the
// pictures against the desktop program's, input on the canvas, the page's visibility.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  OUT_DIR, STEP_TIMEOUT, canvasPicture, clickDesign, clickNode, comparePictures, consoleErrors, findNodes, firstRun,
  frames, logged, nativeShot, newPlayer, openGame, record, scene, screens, startBrowser, waitForLine,
  waitForSaved, waitForScreen,
} from './harness.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { if (env) await env.close(); });

function hasType(tree, type) {
  return tree.type === type || (tree.children || []).some((child) => hasType(child, type));
}

function percentText(tree) {
  const labels = findNodes(tree, 'label_percent');
  assert.equal(labels.length, 1, 'the loading screen has one label_percent');
  return labels[0].text;
}

const FIRST_START = /file directory is no exist/;
const LATER_START = /sql failed ,reason is table kobal_slotmachine_table already exists/;

describe('loading', () => {
  test('the page downloads its data with a progress bar, then the loading screen runs to 100 %', async () => {
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1');
      // The page's bar followed the data file to its end, and is hidden once the game draws.
      assert.equal(await page.evaluate(() => Module.downloadProgress), 1);
      assert.equal(await page.locator('#loading').isVisible(), false);
      await waitForScreen(page, 'LoadingLayer');
      await page.waitForFunction(() => {
        const tree = JSON.parse(Module.ccall('kobal_web_scene_json', 'string', [], []));
        const find = (n) => n && (n.name === 'label_percent' ? n : (n.children || []).map(find).find(Boolean));
        const label = find(tree);
        return label && label.text === '100%';
      }, null, { timeout: STEP_TIMEOUT });
      assert.equal((await screens(page))[0], 'LoadingLayer', 'the loading screen is the first screen');
      assert.ok(logged(page, /LocalizationReader en/), 'English was asked for in the address');
      assert.deepEqual(consoleErrors(page), []);
    } finally {
      await context.close();
    }
  });

  test('the language follows the browser when the address names none', async () => {
    const context = await newPlayer(env, { locale: 'zh-CN' });
    try {
      const page = await openGame(context, env.url, 'mute=1');
      assert.equal(await page.evaluate(() => navigator.language), 'zh-CN');
      await waitForScreen(page, 'LoadingLayer');
      assert.ok(logged(page, /LocalizationReader (ch|zh)/i), page.kobal.lines.join('\n'));
      assert.deepEqual(consoleErrors(page), []);
    } finally {
      await context.close();
    }
  });
});

describe('the save in the browser', () => {
  test('a reload and a new tab find the save of the first visit; a new profile starts afresh', async () => {
    const context = await newPlayer(env);
    try {
      const first = await openGame(context, env.url, 'lang=en&mute=1');
      await waitForSaved(first);
      assert.ok(logged(first, FIRST_START), 'the first visit makes the save');
      assert.ok(!logged(first, LATER_START));

      await first.reload();
      first.kobal.lines = [];
      await first.waitForFunction(() => performance.getEntriesByName('kobal-first-frame').length > 0);
      await waitForScreen(first, 'LoadingLayer');
      assert.ok(logged(first, LATER_START), 'after a reload the save is there');
      assert.ok(!logged(first, FIRST_START));
      assert.deepEqual(consoleErrors(first), []);
      await first.close();

      const tab = await openGame(context, env.url, 'lang=en&mute=1');
      await waitForScreen(tab, 'LoadingLayer');
      assert.ok(logged(tab, LATER_START), 'a tab opened after the first was closed finds the save');
      assert.deepEqual(consoleErrors(tab), []);
    } finally {
      await context.close();
    }

    const stranger = await newPlayer(env);
    try {
      const page = await openGame(stranger, env.url, 'lang=en&mute=1');
      await waitForScreen(page, 'LoadingLayer');
      assert.ok(logged(page, FIRST_START), 'another browser profile has no save');
    } finally {
      await stranger.close();
    }
  });
});

describe('the first run', () => {
  test('by clicks and typing: the guide, a name, the day\'s bonus, a 777 spin; a reload and a new tab keep them', async () => {
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1');
      await waitForScreen(page, 'StartMenuLayer');
      const fresh = await record(page);
      assert.equal(fresh.name, 'kobal_default_name');
      assert.equal(fresh.money, 50000);
      assert.equal(await firstRun(page, 'Alice'), 500, 'the first day pays 500');
      assert.equal((await record(page)).name, 'Alice');

      // The 777 slot from the carousel's first button; one spin at the screen's bet takes its stake at once.
      await clickDesign(page, 320, 905);
      await waitForScreen(page, 'LineLayer');
      const wallet = (await record(page)).money;
      assert.equal(wallet, 50500);
      const from = page.kobal.lines.length;
      await clickNode(page, 'button_spin');
      const spin = await waitForLine(page, /line slot: paid spin, stake (\d+), win \d+, wallet (\d+)/, STEP_TIMEOUT, from);
      const stake = Number(spin[1]);
      assert.ok(stake > 0, spin[0]);
      assert.equal(Number(spin[2]), wallet - stake, 'the stake leaves the wallet when the reels start');
      // The reels stop and the win, if any, is paid and saved; a free spin it may bring starts only after
      // the win's presentation, seconds later.
      await waitForLine(page, /scrollMoveOver/, STEP_TIMEOUT, from);
      await waitForSaved(page);
      const played = await record(page);
      assert.ok(played.money >= wallet - stake, 'a win is paid on top of the wallet after the stake');
      assert.deepEqual(consoleErrors(page), []);

      await page.reload();
      await page.waitForFunction(() => performance.getEntriesByName('kobal-first-frame').length > 0);
      await waitForScreen(page, 'StartMenuLayer');
      await frames(page, 10);
      assert.ok(!hasType(await scene(page), 'NameInputLayer'), 'a named player sees no guide again');
      const reloaded = await record(page);
      assert.equal(reloaded.name, 'Alice');
      assert.equal(reloaded.money, played.money);
      await page.close();

      const tab = await openGame(context, env.url, 'lang=en&mute=1');
      await waitForScreen(tab, 'StartMenuLayer');
      const kept = await record(tab);
      assert.equal(kept.name, 'Alice', 'a closed tab loses nothing');
      assert.equal(kept.money, played.money);
      assert.deepEqual(consoleErrors(tab), []);
    } finally {
      await context.close();
    }
  });
});

describe('the host in the page', () => {
  test('a purchase asks with the page\'s own dialog in the player\'s language, naming the coins and the price: confirmed it pays, cancelled it does not', async () => {
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=zh&mute=1');
      await firstRun(page, 'Dee');
      await clickNode(page, 'button_buycoins');
      const wallet = (await record(page)).money;
      const dialog = page.locator('#purchase');

      let from = page.kobal.lines.length;
      await clickNode(page, 'offer_2/iapnode_root/button_buy'); // the 200k offer: 100 000 coins and as many again
      await dialog.waitFor({ state: 'visible', timeout: STEP_TIMEOUT });
      assert.equal(await page.locator('#purchase-title').textContent(), '购买此商品？');
      assert.equal(await page.locator('#purchase-offer').textContent(), '200k 金币，+100 %，$19.99');
      assert.equal(await page.locator('#purchase-buy').textContent(), '购买');
      await page.locator('#purchase-buy').click();
      await waitForLine(page, /DesktopHost: purchase of \S+ completed/, STEP_TIMEOUT, from);
      assert.equal(await dialog.isVisible(), false);
      await page.waitForFunction((m) => JSON.parse(Module.ccall('kobal_web_record', 'string', [], [])).money > m,
        wallet, { timeout: STEP_TIMEOUT });
      const bought = (await record(page)).money;
      assert.equal(bought, wallet + 200000);

      from = page.kobal.lines.length;
      await clickNode(page, 'offer_4/iapnode_root/button_buy');
      await dialog.waitFor({ state: 'visible', timeout: STEP_TIMEOUT });
      await page.locator('#purchase-cancel').click();
      await waitForLine(page, /DesktopHost: purchase of \S+ cancelled/, STEP_TIMEOUT, from);
      await frames(page, 30);
      assert.equal((await record(page)).money, bought, 'a cancelled purchase pays nothing');
      assert.deepEqual(consoleErrors(page), []);
    } finally {
      await context.close();
    }
  });

  test('free coins: the advertisement stand-in is drawn over the game and pays when it ends; rating is logged', async () => {
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1');
      await firstRun(page, 'Eve');
      await clickNode(page, 'button_gift');
      const wallet = (await record(page)).money;
      let from = page.kobal.lines.length;
      await clickNode(page, 'button_ad');
      await waitForLine(page, /DesktopHost: advertisement for 2\.0 s/, STEP_TIMEOUT, from);
      assert.ok(findNodes(await scene(page), 'desktop_ad').some((n) => n.visible), 'the stand-in is shown');
      await waitForLine(page, /DesktopHost: advertisement watched/, STEP_TIMEOUT, from);
      await page.waitForFunction((m) => JSON.parse(Module.ccall('kobal_web_record', 'string', [], [])).money > m,
        wallet, { timeout: STEP_TIMEOUT });
      from = page.kobal.lines.length;
      await clickNode(page, 'button_rate');
      await waitForLine(page, /DesktopHost: open the rating page/, STEP_TIMEOUT, from);
      assert.deepEqual(consoleErrors(page), []);
    } finally {
      await context.close();
    }
  });
});

describe('the page as the app', () => {
  test('the network is the browser\'s own answer, asked each time', async () => {
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1');
      const network = () => page.evaluate(() => Module.ccall('kobal_web_network', 'number', [], []));
      assert.equal(await network(), 1);
      await context.setOffline(true);
      assert.equal(await network(), 0, 'offline');
      await context.setOffline(false);
      assert.equal(await network(), 1, 'back online');
      assert.deepEqual(consoleErrors(page), []);
    } finally {
      await context.close();
    }
  });

  test('a hidden page is the app in the background: the loading screen stops, and goes on when shown', async () => {
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1');
      await page.waitForFunction(() => {
        const tree = JSON.parse(Module.ccall('kobal_web_scene_json', 'string', [], []));
        const find = (n) => n && (n.name === 'label_percent' ? n : (n.children || []).map(find).find(Boolean));
        const label = find(tree);
        return label && /^[1-9]\d?%$/.test(label.text);
      }, null, { timeout: STEP_TIMEOUT });
      const setHidden = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await setHidden(true);
      const frozen = percentText(await scene(page));
      await frames(page, 30); // half a second of the page's frames
      assert.equal(percentText(await scene(page)), frozen, 'nothing moves in the background');
      await setHidden(false);
      await page.waitForFunction((before) => {
        const tree = JSON.parse(Module.ccall('kobal_web_scene_json', 'string', [], []));
        const find = (n) => n && (n.name === 'label_percent' ? n : (n.children || []).map(find).find(Boolean));
        return find(tree).text !== before;
      }, frozen, { timeout: STEP_TIMEOUT });
      assert.ok(logged(page, /进入游戏 ==================/), 'coming back is logged as the foreground');
      assert.deepEqual(consoleErrors(page), []);
    } finally {
      await context.close();
    }
  });
});

describe('pictures', () => {
  // The same moments on the page's stepped clock and on the desktop's virtual clock: the loading screen
  // half way, and the lobby of a new player with the first-run guide open over it.
  const moments = [
    { name: 'loading', seconds: 2.25, check: (tree) => assert.equal(percentText(tree), '50%') },
    { name: 'lobby', seconds: 6, check: (tree) => assert.equal(findNodes(tree, 'input_name').length, 1) },
  ];
  for (const moment of moments) {
    for (const lang of ['en', 'zh']) {
      test(`the ${moment.name} at ${moment.seconds} s looks as on the desktop (${lang})`, async () => {
        const context = await newPlayer(env);
        try {
          const page = await openGame(context, env.url, `lang=${lang}&mute=1&clock=steps`);
          assert.equal(await page.evaluate((t) => Module.ccall('kobal_web_advance', 'number', ['number'], [t]),
            moment.seconds), 1);
          await frames(page, 2);
          const web = await canvasPicture(page);
          const name = `${moment.name}-${lang}`;
          await writeFile(join(OUT_DIR, `${name}-web.png`), web.png);
          moment.check(await scene(page));
          const desktop = await nativeShot(lang, [`wait ${moment.seconds}`], name);
          const result = await comparePictures(web.picture, desktop, name);
          assert.ok(!result.sizeMismatch, result.sizeMismatch);
          assert.ok(result.differing < 0.005 && result.mean < 1.5,
            `${(100 * result.differing).toFixed(2)} % of the pixels differ, mean difference ${result.mean.toFixed(2)}`);
          assert.deepEqual(consoleErrors(page), []);
        } finally {
          await context.close();
        }
      });
    }
  }

  test('the comparison sees a different picture', async () => {
    // The check above must be able to fail: the loading screen a second later is another picture.
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1&clock=steps');
      await page.evaluate(() => Module.ccall('kobal_web_advance', 'number', ['number'], [2.25]));
      await frames(page, 2);
      const web = await canvasPicture(page);
      const desktop = await nativeShot('en', ['wait 3.5'], 'loading-later');
      const result = await comparePictures(web.picture, desktop, 'loading-later');
      assert.ok(result.differing >= 0.001, `only ${(100 * result.differing).toFixed(3)} % differ`);
    } finally {
      await context.close();
    }
  });
});
