// The page's figures (bench/README.md, "In the browser"): what it downloads, the time from navigation to the
// first frame and to the lobby, cold (a new browser profile: nothing cached, no save) and warm (the same
// profile again: the files from the browser's cache, the save from IndexedDB), and the main thread's time
// per frame in the lobby and mid-spin in the 777 slot, with the pace of the browser's frames.
//
//   KOBAL_WEB_DIR=build-web/web node tests/web/bench.mjs [RUNS]
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  WEB_DIR, clickDesign, clickNode, newPlayer, openGame, record, startBrowser, waitForLine, waitForNode,
  waitForScreen,
} from './harness.mjs';

const runs = Number(process.argv[2] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

async function sizes() {
  const out = [];
  for (const name of ['kobal-slots.html', 'kobal-slots.js', 'kobal-slots.wasm', 'kobal-slots.data']) {
    const raw = await readFile(join(WEB_DIR, name));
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

const env = await startBrowser();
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
  for (const [label, f] of [['lobby', lobby], ['777 mid-spin', spin]]) {
    console.log(`${label}: main thread per frame median ${f.main.median.toFixed(3)} ms, 95th ${f.main.p95.toFixed(3)} ms, `
      + `max ${f.main.max.toFixed(3)} ms over ${f.main.frames} frames; frame interval median ${f.intervalMedian.toFixed(2)} ms, `
      + `95th ${f.intervalP95.toFixed(2)} ms`);
  }
} finally {
  await env.close();
}
