// The page's figures (bench/README.md, "In the browser"): what it downloads, the time from navigation to the
// first frame and to the lobby, cold (a new browser profile: nothing cached, no save) and warm (the same
// profile again: the files from the browser's cache, the save from IndexedDB), cold again on a phone's
// network (Chromium's throttling: 20 Mbit/s down, 40 ms latency), the main thread's time per frame in the
// lobby and mid-spin in the 777 slot with the pace of the browser's frames, and the wasm heap through a
// tour of every screen. With KOBAL_WEB_DIR_BEFORE naming an earlier build's page folder, the two pages'
// pictures of the same moments (stepped clock) are compared pixel for pixel.
//
//   KOBAL_WEB_DIR=build-web/web [KOBAL_WEB_DIR_BEFORE=old/web] node tests/web/bench.mjs [RUNS] [heap|throttled|pictures]
// The last argument measures only the wasm heap's tour, only the throttled cold starts, or only compares
// the pictures (pictures, with KOBAL_WEB_DIR_BEFORE).
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { PNG } from 'pngjs';
import {
  WEB_DIR, canvasPicture, clickDesign, clickNode, firstRun, newPlayer, openGame, record, startBrowser,
  waitForLine, waitForNode, waitForScreen,
} from './harness.mjs';
import { startServer } from './serve.mjs';

const runs = Number(process.argv[2] || 5);
const only = process.argv[3] || '';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

async function sizes() {
  const out = [];
  for (const name of ['index.html', 'kobal-page.js', 'kobal-slots.js', 'kobal-slots.wasm', 'kobal-slots.data',
    'kobal-slots-more.js', 'kobal-slots-more.data']) {
    const raw = await readFile(join(WEB_DIR, name)).catch(() => Buffer.alloc(0));
    out.push({ name, raw: raw.length, gzip: gzipSync(raw, { level: 9 }).length });
  }
  return out;
}

// Navigation to the first frame and to the lobby, from the page's own clock (0 is the navigation's start).
async function startTimes(page) {
  await waitForScreen(page, 'StartMenuLayer');
  return page.evaluate(() => ({
    firstFrame: performance.getEntriesByName('kobal-first-frame')[0].startTime,
    lobby: Module.kobalScreens.find((e) => e.screen === 'StartMenuLayer').time,
  }));
}

// `seconds` of the browser's frames: the game's main-thread ms per frame and the interval between frames.
async function frameFigures(page, seconds) {
  await page.evaluate(() => Module.ccall('kobal_web_frame_stats', 'string', ['number'], [1]));
  const intervals = await page.evaluate((s) => new Promise((done) => {
    const out = [];
    let last = performance.now();
    const end = last + s * 1000;
    const next = (now) => {
      out.push(now - last);
      last = now;
      if (now < end) requestAnimationFrame(next); else done(out);
    };
    requestAnimationFrame(next);
  }), seconds);
  const main = await page.evaluate(() => JSON.parse(Module.ccall('kobal_web_frame_stats', 'string', ['number'], [1])));
  const sorted = [...intervals].sort((a, b) => a - b);
  return { main, intervalMedian: median(intervals), intervalP95: sorted[Math.ceil(0.95 * sorted.length) - 1] };
}

// A cold start on a phone's network: Chromium's throttling of the page's requests (20 Mbit/s down,
// 10 up, 40 ms latency), the browser's cache off.
async function throttledStart(env) {
  const context = await newPlayer(env);
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 40, downloadThroughput: (20e6 / 8), uploadThroughput: (10e6 / 8),
    });
    await page.goto(`${env.url}?lang=en&mute=1&sw=0`);
    await page.waitForFunction(() => performance.getEntriesByName('kobal-first-frame').length > 0, null,
      { timeout: 120_000 });
    await waitForScreen(page, 'StartMenuLayer', 120_000);
    return await page.evaluate(() => ({
      firstFrame: performance.getEntriesByName('kobal-first-frame')[0].startTime,
      lobby: Module.kobalScreens.find((e) => e.screen === 'StartMenuLayer').time,
    }));
  } finally {
    await context.close();
  }
}

// The wasm heap (the module's memory, which grows and never shrinks; and within it, the allocator's break
// and the bytes allocated, kobal_web_memory) through every screen, in both
// languages: a new player's first run (the guide, the name, the daily bonus), the coin store, the gift
// pop-up, the 777 slot with a spin and its rules page, all in one visit; then the other machines, which a
// new player's level keeps locked, each opened straight from the address (?open=) in a visit of its own
// with a spin (a dealt and scratched card), their rules pages and an unlock pop-up, likewise; and the
// level-up pop-up, which the 777 slot at its largest bet brings within a few spins. Each figure is the
// heap after that screen in its visit (a visit's heap holds all it has grown to before).
async function heapTour(env) {
  const seen = {};
  const settle = () => new Promise((done) => setTimeout(done, 1000));
  for (const lang of ['en', 'zh']) {
    const visit = async (query, steps) => {
      const context = await newPlayer(env);
      try {
        const page = await openGame(context, env.url, `lang=${lang}&mute=1&sw=0${query}`);
        const heap = async (name) => {
          await settle();
          seen[`${name} (${lang})`] = await page.evaluate(() => JSON.parse(Module.ccall('kobal_web_memory', 'string', [], [])));
        };
        await steps(page, heap);
      } finally {
        await context.close();
      }
    };
    await visit('', async (page, heap) => {
      await heap('loading');
      await firstRun(page, 'Tour');
      await heap('lobby after the first run and the daily bonus');
      await clickNode(page, 'button_buycoins');
      await waitForNode(page, 'button_close');
      await heap('coin store');
      await clickNode(page, 'button_close');
      await settle();
      await clickNode(page, 'button_gift');
      await waitForNode(page, 'button_ad');
      await heap('gift pop-up');
      await clickNode(page, 'button_close');
      await settle(); // the pop-up goes (it takes the touches until it has)
      await clickDesign(page, 320, 905);
      await waitForScreen(page, 'LineLayer');
      const from = page.kobal.lines.length;
      await clickNode(page, 'button_spin');
      await waitForLine(page, /scrollMoveOver/, 20_000, from);
      await heap('777 after a spin');
      await clickNode(page, 'button_info');
      await heap('777 rules');
    });
    const machines = [
      { open: 'happy', play: 'button_spin', done: /happy slot: stake/ },
      { open: 'wheel', play: 'button_spin', done: /LuckySpinLayer: paid/ },
      { open: 'cats', play: 'button_start', done: /CatLayer: stake/ },
    ];
    for (const machine of machines) {
      await visit(`&open=${machine.open}`, async (page, heap) => {
        const from = page.kobal.lines.length;
        await clickNode(page, machine.play);
        await waitForLine(page, machine.done, 20_000, from);
        if (machine.open === 'cats') {
          // A finger across the card's three rows.
          for (const y of [640, 540, 440]) {
            await page.mouse.move(...(await canvasPoint(page, 140, y)));
            await page.mouse.down();
            for (let x = 140; x <= 500; x += 20) await page.mouse.move(...(await canvasPoint(page, x, y)));
            await page.mouse.up();
          }
        }
        await heap(`${machine.open} after a play`);
      });
    }
    for (const kind of ['happyslot', 'luckyspin', 'cat']) {
      await visit(`&open=hint:${kind}`, async (page, heap) => {
        await waitForScreen(page, 'OpenScreen');
        await page.waitForFunction(() => Module.ccall('kobal_web_scene_json', 'string', [], []).includes('"HintLayer"'),
          null, { timeout: 20_000 });
        await heap(`${kind} rules`);
      });
    }
    // The level-up pop-up comes with play: the 777 slot at its largest bet until the first level is done.
    await visit('&open=line', async (page, heap) => {
      await clickNode(page, 'button_max');
      const levelUp = () => page.evaluate(() => Module.ccall('kobal_web_scene_json', 'string', [], []).includes('"LevelUpLayer"'));
      for (let spin = 0; spin < 20 && !(await levelUp()); spin += 1) {
        const from = page.kobal.lines.length;
        await clickNode(page, 'button_spin');
        await waitForLine(page, /line slot: \w+ spin|level up|LevelUp/i, 10_000, from).catch(() => {});
        await page.waitForFunction(() => Module.ccall('kobal_web_scene_json', 'string', [], []).includes('"LevelUpLayer"'),
          null, { timeout: 6_000 }).catch(() => {});
      }
      if (!(await levelUp())) throw new Error('no level-up pop-up after twenty spins');
      await heap('level-up pop-up');
    });
    await visit('&open=unlock:cat', async (page, heap) => {
      await waitForNode(page, 'button_continue');
      await heap('unlock pop-up');
    });
  }
  return seen;
}

// A point of the design area (origin bottom-left) on the page, as [x, y].
async function canvasPoint(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  return [box.x + (x / 640) * box.width, box.y + (1 - y / 1136) * box.height];
}

// The same moments of two builds' pages on the stepped clock, pixel for pixel.
async function samePictures(env, beforeDir) {
  const before = await startServer(beforeDir);
  const out = [];
  try {
    for (const lang of ['en', 'zh']) {
      for (const seconds of [0.5, 2.25, 4, 6]) {
        const shots = [];
        for (const url of [before.url, env.url]) {
          const context = await newPlayer(env);
          try {
            // A page of one package (an earlier build) has no second one to wait for.
            const page = await openGame(context, url, `lang=${lang}&mute=1&clock=steps&sw=0`,
              { whole: url === env.url });
            await page.evaluate((t) => Module.ccall('kobal_web_advance', 'number', ['number'], [t]), seconds);
            shots.push((await canvasPicture(page)).picture);
          } finally {
            await context.close();
          }
        }
        out.push({ moment: `${lang} ${seconds} s`, same: Buffer.compare(shots[0].data, shots[1].data) === 0 });
      }
    }
  } finally {
    await before.close();
  }
  return out;
}

function printHeap(seen) {
  const most = (field) => Math.max(...Object.values(seen).map((m) => m[field]));
  console.log(`wasm memory (bytes), the largest: memory ${most('memory')}, break ${most('top')}, allocated ${most('allocated')}`);
  for (const [screen, m] of Object.entries(seen)) console.log(`  ${screen}: memory ${m.memory}, break ${m.top}, allocated ${m.allocated}`);
}

const env = await startBrowser();
if (only) {
  try {
    if (only === 'pictures') {
      for (const r of await samePictures(env, process.env.KOBAL_WEB_DIR_BEFORE)) {
        console.log(`picture ${r.moment}: ${r.same ? 'identical' : 'DIFFERENT'}`);
      }
    }
    if (only === 'heap') printHeap(await heapTour(env));
    if (only === 'throttled') {
      const xs = [];
      for (let i = 0; i < runs; i += 1) xs.push(await throttledStart(env));
      console.log(`cold at 20 Mbit/s and 40 ms: first frame median ${median(xs.map((x) => x.firstFrame)).toFixed(0)} ms `
        + `(${xs.map((x) => x.firstFrame.toFixed(0)).join(', ')}), lobby median ${median(xs.map((x) => x.lobby)).toFixed(0)} ms `
        + `(${xs.map((x) => x.lobby.toFixed(0)).join(', ')})`);
    }
  } finally {
    await env.close();
  }
  process.exit(0);
}
try {
  console.log('sizes (bytes): name, raw, gzip -9');
  for (const s of await sizes()) console.log(`  ${s.name} ${s.raw} ${s.gzip}`);

  const cold = [];
  const warm = [];
  let lobby;
  let spin;
  for (let i = 0; i < runs; i += 1) {
    const context = await newPlayer(env);
    try {
      const page = await openGame(context, env.url, 'lang=en&mute=1');
      cold.push(await startTimes(page));
      // A named player, so the warm start and the lobby's frames have no guide over them.
      for (let k = 0; k < 3; k += 1) await clickNode(page, 'sprite_next');
      await waitForNode(page, 'input_name');
      await page.keyboard.type('Bench');
      await clickNode(page, 'button_ok');
      await clickNode(page, 'sprite_next');
      await clickNode(page, 'button_get');
      await page.waitForFunction(() => !Module.ccall('kobal_web_scene_json', 'string', [], []).includes('"DailyBonusLayer"'));
      if (i === 0) lobby = await frameFigures(page, 5);
      if (i === 0) {
        await clickDesign(page, 320, 905);
        await waitForScreen(page, 'LineLayer');
        const from = page.kobal.lines.length;
        await clickNode(page, 'button_spin');
        await waitForLine(page, /line slot: \w+ spin/, 20_000, from);
        spin = await frameFigures(page, 1.5); // the reels run blurred for about two seconds
      }
      await page.reload();
      warm.push(await startTimes(page));
      if ((await record(page)).name !== 'Bench') throw new Error('the warm start lost the save');
    } finally {
      await context.close();
    }
  }
  const show = (label, xs) => console.log(`${label}: first frame median ${median(xs.map((x) => x.firstFrame)).toFixed(0)} ms `
    + `(${xs.map((x) => x.firstFrame.toFixed(0)).join(', ')}), lobby median ${median(xs.map((x) => x.lobby)).toFixed(0)} ms `
    + `(${xs.map((x) => x.lobby.toFixed(0)).join(', ')})`);
  show('cold', cold);
  show('warm', warm);
  const throttled = [];
  for (let i = 0; i < runs; i += 1) throttled.push(await throttledStart(env));
  show('cold at 20 Mbit/s and 40 ms', throttled);
  printHeap(await heapTour(env));
  if (process.env.KOBAL_WEB_DIR_BEFORE) {
    for (const r of await samePictures(env, process.env.KOBAL_WEB_DIR_BEFORE)) {
      console.log(`picture ${r.moment}: ${r.same ? 'identical' : 'DIFFERENT'}`);
    }
  }
  for (const [label, f] of [['lobby', lobby], ['777 mid-spin', spin]]) {
    console.log(`${label}: main thread per frame median ${f.main.median.toFixed(3)} ms, 95th ${f.main.p95.toFixed(3)} ms, `
      + `max ${f.main.max.toFixed(3)} ms over ${f.main.frames} frames; frame interval median ${f.intervalMedian.toFixed(2)} ms, `
      + `95th ${f.intervalP95.toFixed(2)} ms`);
  }
} finally {
  await env.close();
}
