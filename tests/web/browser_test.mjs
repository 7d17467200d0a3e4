// The sample game in a real browser: headless Chromium opens the page,
// plays the title, a page of text and the choice, saves, reloads the page
// and loads the save. At each stop the canvas must hold exactly the picture
// the headless engine (the node build, same inputs) writes as a screenshot,
// and the music must reach WebAudio.
//
//   node tests/web/browser_test.mjs BUILD_WEB_DIR   (the folder with velkora.html)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { serve, launch, waitInPage } from './support.mjs';

const built = path.resolve(process.env.VELKORA_WEB_BUILD || process.argv[2] || 'build-web/engine-build/web');
const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-web-'));

// The player's moves, in picture coordinates; the browser makes the same
// ones on the canvas. Where the pointer rests matters: it highlights what is
// under it.
const START = [300, 282];      // はじめる on the title
const SAVE_ITEM = [250, 196];  // セーブ in the right-click menu
const LOAD_ITEM = [250, 224];  // ロード
const SLOT_1 = [150, 168];     // しおり１ in the slot menu
const YES = [240, 279];        // はい under the question that follows
const PET = [80, 355];         // 撫でてみる, the choice's first answer

// A 24-bit BMP as the engine writes its screenshots: rows bottom-up, BGR.
function readBmp(file) {
  const d = fs.readFileSync(file);
  const offset = d.readUInt32LE(10);
  const width = d.readInt32LE(18);
  const height = Math.abs(d.readInt32LE(22));
  const stride = (width * 3 + 3) & ~3;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const s = offset + (height - 1 - y) * stride + x * 3;
      const t = (y * width + x) * 3;
      rgb[t] = d[s + 2]; rgb[t + 1] = d[s + 1]; rgb[t + 2] = d[s];
    }
  }
  return { width, height, rgb };
}

// The reference pictures: the headless engine (the node build of the same
// program) playing the same moves, a screenshot at each stop.
function referenceShots() {
  const game = path.join(scratch, 'reference-game');
  fs.cpSync(path.join(source, 'examples/demo'), game, { recursive: true });
  const script = path.join(scratch, 'reference.txt');
  fs.writeFileSync(script, [
    'wait 3000', 'screenshot title',
    `click ${START.join(' ')}`, 'wait 3000', 'screenshot page',
    `click ${START.join(' ')}`, 'wait 2000', `click ${START.join(' ')}`, 'wait 500', 'screenshot choice',
  ].join('\n') + '\n');
  const shots = path.join(scratch, 'shots');
  fs.mkdirSync(shots);
  execFileSync('node', ['--no-experimental-fetch', path.join(built, 'velkora-node.js'), '--headless', '--input', script,
    '--screenshot-dir', shots, game], { env: { ...process.env, VELKORA_FONT_DIR: path.join(built, 'stage/fonts') },
    stdio: ['ignore', 'ignore', 'inherit'] });
  return Object.fromEntries(['title', 'page', 'choice'].map((n) => [n, readBmp(path.join(shots, `${n}.bmp`))]));
}

// Where the picture lies on the page: below the menu bar, at the canvas's
// left edge.
async function pictureOrigin(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top + (c.height - 480), bar: c.height - 480 };
  });
}

// Pixels of the picture that differ from the reference, at the first
// moment they agree within `timeoutMs` (a wait's cursor may be between
// frames when first looked at); 0 when they agree.
async function differingPixels(page, shot, timeoutMs = 5000) {
  const start = Date.now();
  let best = Infinity;
  for (;;) {
    const base64 = await page.evaluate(
      (w, h) => window.velkora.canvasPixels(0, document.getElementById('canvas').height - h, w, h),
      shot.width, shot.height);
    const rgba = Buffer.from(base64, 'base64');
    let differ = 0;
    for (let i = 0, j = 0; j < shot.rgb.length; i += 4, j += 3) {
      if (rgba[i] !== shot.rgb[j] || rgba[i + 1] !== shot.rgb[j + 1] || rgba[i + 2] !== shot.rgb[j + 2]) ++differ;
    }
    best = Math.min(best, differ);
    if (differ === 0 || Date.now() - start > timeoutMs) return best;
    await new Promise((r) => setTimeout(r, 30));
  }
}

// The trace's lines from line `from` on.
const traceLines = async (page) => (await page.evaluate(() => window.velkora.trace())).split('\n');
async function waitForTrace(page, pattern, from, what) {
  try {
    return await waitInPage(page, (re, n) => {
      const lines = window.velkora.trace().split('\n');
      for (let i = n; i < lines.length; ++i) if (new RegExp(re).test(lines[i])) return i + 1;
      return 0;
    }, what, 30000, pattern.source, from);
  } catch (e) {
    const tail = (await traceLines(page)).slice(from).join('\n');
    throw new Error(`${e.message}; the trace from there:\n${tail}`);
  }
}

async function clickPicture(page, [x, y], button = 'left') {
  const o = await pictureOrigin(page);
  await page.mouse.click(o.x + x + 0.5, o.y + y + 0.5, { button });
}

test('the sample game plays to its end, saving and loading after a reload, showing what the headless engine shows', async () => {
  const shots = referenceShots();
  const server = await serve(built);
  const browser = await launch(path.join(scratch, 'profile'));
  try {
    const page = await browser.newPage();
    const errors = [];
    // The runtime's ExitStatus is how the program ends.
    page.on('pageerror', (e) => { if (e.message !== 'ExitStatus') errors.push(e.message); });
    await page.goto(`${server.url}/velkora.html?game=sample&trace`);

    // The title after the opening movie.
    let at = await waitForTrace(page, /^\d+ wait button$/, 0, 'the title');
    assert.equal(await page.title(), 'ねこのいる朝');
    assert.equal(await differingPixels(page, shots.title), 0, 'the title differs from the headless screenshot');

    // A page of text, with the music playing.
    await clickPicture(page, START);
    at = await waitForTrace(page, /^\d+ wait click$/, at, 'the first page');
    assert.equal(await differingPixels(page, shots.page), 0, 'the page of text differs');
    assert.equal(await page.evaluate(() => window.velkora.audioState()), 'running');
    const level = await waitInPage(page, () => { const l = window.velkora.audioLevel(); return l > 0.001 ? l : 0; },
      'the music in WebAudio', 5000);
    assert.ok(level > 0.001, `the music is silent in WebAudio (${level})`);

    // On to the choice.
    await clickPicture(page, START);
    at = await waitForTrace(page, /^\d+ wait (click|page)$/, at, 'the second page');
    await clickPicture(page, START);
    at = await waitForTrace(page, /^\d+ wait select$/, at, 'the choice');
    assert.equal(await differingPixels(page, shots.choice), 0, 'the choice differs');

    // Saved into slot 1: the engine goes on once the file is in IndexedDB.
    await clickPicture(page, START, 'right');
    at = await waitForTrace(page, /^\d+ select セーブ\|/, at, 'the right-click menu');
    await clickPicture(page, SAVE_ITEM);
    at = await waitForTrace(page, /^\d+ wait slots$/, at, 'the save slots');
    await clickPicture(page, SLOT_1);
    // The engine asks in the picture; はい is the left answer.
    at = await waitForTrace(page, /^\d+ wait confirm$/, at, 'the question before saving');
    if (process.env.VELKORA_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.VELKORA_WEB_SHOTS, 'confirm.png') });
    await clickPicture(page, YES);
    at = await waitForTrace(page, /^\d+ save 1$/, at, 'the save');

    // A new page: the game starts again and loads slot 1 at its first page.
    await page.goto('about:blank');
    await page.goto(`${server.url}/velkora.html?game=sample&trace`);
    at = await waitForTrace(page, /^\d+ wait button$/, 0, 'the title after the reload');
    await clickPicture(page, START);
    at = await waitForTrace(page, /^\d+ wait click$/, at, 'the first page after the reload');
    await clickPicture(page, START, 'right');
    at = await waitForTrace(page, /^\d+ select セーブ\|/, at, 'the right-click menu after the reload');
    await clickPicture(page, LOAD_ITEM);
    at = await waitForTrace(page, /^\d+ wait slots$/, at, 'the load slots');
    await clickPicture(page, SLOT_1);
    at = await waitForTrace(page, /^\d+ (wait confirm|load 1)$/, at, 'the load or its question');
    if ((await traceLines(page))[at - 1].endsWith('wait confirm')) {
      await clickPicture(page, YES);
      at = await waitForTrace(page, /^\d+ load 1$/, at, 'the load');
    }
    await waitForTrace(page, /^\d+ wait select$/, at, 'the choice after the load');
    assert.equal(await differingPixels(page, shots.choice), 0, 'the loaded choice differs');
    if (process.env.VELKORA_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.VELKORA_WEB_SHOTS, 'loaded.png') });

    // On to the end: the first answer, then a click at each wait until the
    // game ends and the page says so.
    await clickPicture(page, PET);
    at = await waitForTrace(page, /^\d+ button 1$|^\d+ text 手を伸ばすと/, at, 'the first answer taken');
    for (let n = 0; n < 20 && !(await traceLines(page)).some((l) => / exit /.test(l)); ++n) {
      await waitForTrace(page, /^\d+ (wait (click|page)|exit \d+)$/, at, 'a wait on the way to the end');
      at = (await traceLines(page)).length - 1;
      await clickPicture(page, START);
    }
    await waitInPage(page, () => window.velkora.state === 'ended', 'the end of the game');
    assert.equal(await page.evaluate(() => window.velkora.exitStatus), 0);
    assert.ok((await traceLines(page)).some((l) => /text 【おわり】/.test(l)), 'the ending was not shown');
    if (process.env.VELKORA_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.VELKORA_WEB_SHOTS, 'ended.png') });
    assert.deepEqual(errors, []);
    const lines = await traceLines(page);
    assert.ok(!lines.some((l) => / error /.test(l)), 'the trace shows an error');
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
