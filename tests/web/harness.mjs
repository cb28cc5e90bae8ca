// What the browser tests share: Debian's Chromium with WebGL on SwiftShader, the page served from the web
// build, the game's looks exported to the page (scene tree, node points, the record), real clicks and
// touches on the canvas, the console watched for errors, and the desktop program's headless screenshots.
//
// Paths come from the environment CTest sets (tests/web/CMakeLists.txt):
//   KOBAL_WEB_DIR          the web build's page folder (index.html, kobal-slots.js, .wasm, .data, ...)
//   KOBAL_NATIVE_PROGRAM   the desktop program, for the pictures to compare with
//   KOBAL_CHROMIUM         the browser (default /usr/bin/chromium)
//   KOBAL_WEB_TEST_OUT     where pictures and differences are written
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';
import { execFile } from 'node:child_process';
import { mkdtemp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { startServer } from './serve.mjs';

const run = promisify(execFile);

export const WEB_DIR = process.env.KOBAL_WEB_DIR;
export const NATIVE_PROGRAM = process.env.KOBAL_NATIVE_PROGRAM;
export const OUT_DIR = process.env.KOBAL_WEB_TEST_OUT || join(tmpdir(), 'kobal-web-tests');
const CHROMIUM = process.env.KOBAL_CHROMIUM || '/usr/bin/chromium';

// Bounds for waits on the game (each wait ends as soon as what it waits for happens).
export const LOAD_TIMEOUT = 60_000;
export const STEP_TIMEOUT = 20_000;

export const DESIGN = { width: 640, height: 1136 };

export async function startBrowser() {
  if (!WEB_DIR) throw new Error('KOBAL_WEB_DIR is not set: run the browser tests through ctest');
  const server = await startServer(WEB_DIR);
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    // WebGL without a GPU: ANGLE on SwiftShader. Sound may start without a click (the game's music).
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--autoplay-policy=no-user-gesture-required', '--disable-gpu-sandbox'],
  });
  await mkdir(OUT_DIR, { recursive: true });
  return {
    browser,
    url: server.url,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// A browser profile of its own (its own IndexedDB): a new player. The viewport is the design size, so the
// canvas is drawn at one canvas pixel per design unit.
export async function newPlayer(env, options = {}) {
  return env.browser.newContext({
    viewport: { width: DESIGN.width, height: DESIGN.height },
    deviceScaleFactor: 1,
    ...options,
  });
}

// Opens the game's page in `context`; `query` is the address's query ("lang=en&mute=1"). Collects the
// console: page.kobal.errors holds every error line and uncaught exception. Returns once the first frame
// is drawn and, unless `whole` is false, the second package is in (so the stepped clock runs the frames
// the desktop runs, with all the content there).
export async function openGame(context, url, query = '', { whole = true } = {}) {
  const page = await openPage(context, url, query);
  await waitForFirstFrame(page);
  if (whole) await waitForWholeContent(page);
  return page;
}

// Waits until the page's second package (kobal-slots-more.data) is in the game's file system.
export async function waitForWholeContent(page, timeout = LOAD_TIMEOUT) {
  await page.waitForFunction(() => Module.kobalLaterContentIn === true, null, { timeout });
}

// The page opened, without waiting for the game (another tab's page, the first tap).
export async function openPage(context, url, query = '') {
  const page = await context.newPage();
  const kobal = { errors: [], lines: [] };
  page.kobal = kobal;
  page.on('console', (message) => {
    const line = `${message.type()}: ${message.text()}`;
    kobal.lines.push(line);
    if (message.type() === 'error') kobal.errors.push(line);
  });
  page.on('pageerror', (error) => kobal.errors.push(`uncaught: ${error.message}`));
  page.on('crash', () => kobal.errors.push('the page crashed'));
  await page.goto(`${url}${query ? `?${query}` : ''}`);
  return page;
}

export async function waitForFirstFrame(page, timeout = LOAD_TIMEOUT) {
  await page.waitForFunction(() => performance.getEntriesByName('kobal-first-frame').length > 0, null,
    { timeout });
}

export async function hasFirstFrame(page) {
  return page.evaluate(() => performance.getEntriesByName('kobal-first-frame').length > 0);
}

export function consoleErrors(page) {
  return page.kobal.errors;
}

export function logged(page, pattern) {
  return page.kobal.lines.some((line) => pattern.test(line));
}

// Waits until `screen` (a screen's type: LoadingLayer, StartMenuLayer, ...) has been shown.
export async function waitForScreen(page, screen, timeout = LOAD_TIMEOUT) {
  await page.waitForFunction((s) => (Module.kobalScreens || []).some((e) => e.screen === s), screen,
    { timeout });
}

export async function screens(page) {
  return page.evaluate(() => (Module.kobalScreens || []).map((e) => e.screen));
}

export async function scene(page) {
  return page.evaluate(() => JSON.parse(Module.ccall('kobal_web_scene_json', 'string', [], [])));
}

// Every node of a scene tree named `name`.
export function findNodes(tree, name, found = []) {
  if (!tree) return found;
  if (tree.name === name) found.push(tree);
  for (const child of tree.children || []) findNodes(child, name, found);
  return found;
}

export async function record(page) {
  return page.evaluate(() => JSON.parse(Module.ccall('kobal_web_record', 'string', [], [])));
}

// Waits until every save has reached IndexedDB.
export async function waitForSaved(page, timeout = STEP_TIMEOUT) {
  await page.waitForFunction(() => {
    const r = JSON.parse(Module.ccall('kobal_web_record', 'string', [], []));
    return r.syncs > 0 && !r.syncPending && Module.kobalSyncIdle();
  }, null, { timeout });
}

// The point on the page where the topmost visible node of `path` sits, or null.
export async function nodePoint(page, path) {
  const fraction = await page.evaluate((p) => JSON.parse(Module.ccall('kobal_web_node_point', 'string',
    ['string'], [p])), path);
  if (!fraction) return null;
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + fraction[0] * box.width, y: box.y + fraction[1] * box.height };
}

// Waits until a node of `path` is shown at its full size (a size, the same five frames in a row: a pop-up
// has finished popping in; a nudging arrow may go on moving).
export async function waitForNode(page, path, timeout = STEP_TIMEOUT) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const resting = await page.evaluate((p) => new Promise((done) => {
      const seen = [];
      const look = () => {
        const last = Module.ccall('kobal_web_node_point', 'string', ['string'], [p]);
        seen.push(last);
        if (last === 'null') return done(false);
        const [, , w, h] = JSON.parse(last);
        if (!(w > 0 && h > 0)) return done(false);
        seen[seen.length - 1] = `${w} ${h}`;
        if (seen.length === 5) return done(seen.every((s) => s === seen[0]));
        return requestAnimationFrame(look);
      };
      look();
    }), path);
    if (resting) return;
    if (Date.now() > deadline) throw new Error(`no node ${path} came to rest within ${timeout} ms`);
    await frames(page, 1);
  }
}

// The browser's next frames (the game runs one frame per animation frame).
export async function frames(page, count = 2) {
  await page.evaluate((n) => new Promise((done) => {
    const next = (left) => (left === 0 ? done() : requestAnimationFrame(() => next(left - 1)));
    next(n);
  }), count);
}

// A mouse click on a node: pressed and released in different frames, as a finger would.
export async function clickNode(page, path) {
  await waitForNode(page, path);
  const at = await nodePoint(page, path);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await frames(page, 2);
  await page.mouse.up();
  await frames(page, 2);
  return at;
}

// A mouse click at a point of the design area (origin bottom-left, 640 x 1136).
export async function clickDesign(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  const at = { x: box.x + (x / DESIGN.width) * box.width, y: box.y + (1 - y / DESIGN.height) * box.height };
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await frames(page, 2);
  await page.mouse.up();
  await frames(page, 2);
}

// Waits for a console line matching `pattern` (from `from` on) and returns its match.
export async function waitForLine(page, pattern, timeout = STEP_TIMEOUT, from = 0) {
  const deadline = Date.now() + timeout;
  for (;;) {
    for (let i = from; i < page.kobal.lines.length; i += 1) {
      const m = pattern.exec(page.kobal.lines[i]);
      if (m) return m;
    }
    if (Date.now() > deadline) throw new Error(`no console line matched ${pattern} within ${timeout} ms`);
    await page.waitForEvent('console', { timeout: Math.max(1, deadline - Date.now()) }).catch(() => {});
  }
}

// The canvas as the page shows it, decoded.
export async function canvasPicture(page) {
  const png = await page.locator('#canvas').screenshot({ animations: 'allow' });
  return { png, picture: PNG.sync.read(png) };
}

// The desktop program run headless with a script; returns the decoded PNG its `shot` step wrote.
export async function nativeShot(lang, steps, name) {
  if (!NATIVE_PROGRAM) throw new Error('KOBAL_NATIVE_PROGRAM is not set: run the browser tests through ctest');
  const dir = await mkdtemp(join(tmpdir(), 'kobal-native-'));
  try {
    const shot = join(dir, 'shot.png');
    const script = join(dir, 'steps.txt');
    await writeFile(script, `${steps.join('\n')}\nshot ${shot}\nquit\n`);
    await run(NATIVE_PROGRAM, ['--headless', '--mute', '--lang', lang, '--data-dir', join(dir, 'data'),
      '--script', script], { timeout: 120_000, env: { ...process.env, KOBAL_LOG_LEVEL: 'warning' } });
    const png = await readFile(shot);
    await writeFile(join(OUT_DIR, `${name}-native.png`), png);
    return PNG.sync.read(png);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Compares two pictures of the same size by their colour (alpha aside: the page shows the canvas over
// black, the desktop's shot keeps the framebuffer's alpha). A pixel differs when one of its channels is
// off by more than `channel`; returns the share of such pixels, the mean difference, and writes a picture
// of where they are.
export async function comparePictures(a, b, name, channel = 24) {
  if (a.width !== b.width || a.height !== b.height) {
    return { sizeMismatch: `${a.width}x${a.height} against ${b.width}x${b.height}`, differing: 1, mean: 255 };
  }
  const diff = new PNG({ width: a.width, height: a.height });
  let differing = 0;
  let total = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let worst = 0;
    for (let c = 0; c < 3; c += 1) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      total += d;
      worst = Math.max(worst, d);
    }
    const off = worst > channel;
    if (off) differing += 1;
    diff.data[i] = off ? 255 : a.data[i] >> 2;
    diff.data[i + 1] = off ? 0 : a.data[i + 1] >> 2;
    diff.data[i + 2] = off ? 0 : a.data[i + 2] >> 2;
    diff.data[i + 3] = 255;
  }
  await writeFile(join(OUT_DIR, `${name}-difference.png`), PNG.sync.write(diff));
  const pixels = a.width * a.height;
  return { differing: differing / pixels, mean: total / (pixels * 3) };
}

// Typed as a player types on a keyboard, with a slip mended by Backspace.
export async function typeOnKeyboard(page, name) {
  await page.keyboard.type(`${name.slice(0, -1)}x`);
  await page.keyboard.press('Backspace');
  await page.keyboard.type(name.slice(-1));
}

// The lobby's first-run guide: three guide texts moved on by the arrow, the name typed into the field, OK,
// the last guide text and its arrow. `tap` touches a node (a mouse click unless told otherwise), `type`
// types the name once the field shows (on the keyboard unless told otherwise).
export async function firstRun(page, name, { tap = (path) => clickNode(page, path), type = typeOnKeyboard } = {}) {
  await waitForScreen(page, 'StartMenuLayer');
  for (let i = 0; i < 3; i += 1) {
    await waitForNode(page, 'sprite_next');
    await tap('sprite_next');
  }
  await waitForNode(page, 'input_name');
  await type(page, name);
  await page.waitForFunction((typed) => {
    const tree = JSON.parse(Module.ccall('kobal_web_scene_json', 'string', [], []));
    const find = (n) => n && (n.name === 'input_name' ? n : (n.children || []).map(find).find(Boolean));
    const field = find(tree);
    return field && field.text === typed;
  }, name, { timeout: STEP_TIMEOUT });
  await tap('button_ok');
  await page.waitForFunction((n) => JSON.parse(Module.ccall('kobal_web_record', 'string', [], [])).name === n,
    name, { timeout: STEP_TIMEOUT });
  await waitForNode(page, 'sprite_next');
  await tap('sprite_next');
  await page.waitForFunction(() => !Module.ccall('kobal_web_scene_json', 'string', [], []).includes('"NameInputLayer"'),
    null, { timeout: STEP_TIMEOUT });
  // The first day's bonus, collected from its pop-up: it is paid once the stamp has come down.
  const before = (await record(page)).money;
  await waitForNode(page, 'button_get');
  await tap('button_get');
  await page.waitForFunction((m) => JSON.parse(Module.ccall('kobal_web_record', 'string', [], [])).money > m,
    before, { timeout: STEP_TIMEOUT });
  await page.waitForFunction(() => !Module.ccall('kobal_web_scene_json', 'string', [], []).includes('"DailyBonusLayer"'),
    null, { timeout: STEP_TIMEOUT });
  return (await record(page)).money - before;
}
