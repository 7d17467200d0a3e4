// Figures of the web build, measured in headless Chromium (not a test):
// download sizes, the time to the first picture, how evenly a transition's
// frames reach the canvas, and the CPU time a frame costs at a click wait.
//
//   node bench/web/figures.mjs [BUILD_WEB_DIR]   (needs tests/web's npm install)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, waitInPage } from '../../tests/web/support.mjs';

const built = path.resolve(process.argv[2] || 'build-web/engine-build/web');
const runs = Number(process.env.VELKORA_FIGURE_RUNS || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;

let total = 0;
for (const name of ['velkora.html', 'velkora-page.js', 'velkora.js', 'velkora.wasm', 'velkora.data']) {
  const raw = fs.readFileSync(path.join(built, name));
  const gz = zlib.gzipSync(raw, { level: 9 }).length;
  total += gz;
  console.log(`${name}: ${kb(raw.length)}, gzip ${kb(gz)}`);
}
console.log(`download, gzip: ${kb(total)}`);

const server = await serve(built);
const waitTrace = (page, re, what) => waitInPage(page, (r) => new RegExp(r, 'm').test(window.velkora.trace()), what, 30000, re);
try {
  const firsts = [];
  for (let i = 0; i < runs; ++i) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-fig-'));
    const browser = await launch(profile);
    const page = await browser.newPage();
    await page.goto(`${server.url}/velkora.html?game=sample&trace`);
    firsts.push(await waitInPage(page, () => window.velkora.firstPictureMs, 'the first picture'));
    if (i === runs - 1) {
      // The title's fade to the morning scene (effect 10, 600 ms): the
      // moments the canvas changed, looked at every display frame.
      await waitTrace(page, '^\\d+ wait button$', 'the title');
      await page.evaluate(() => {
        const c = document.getElementById('canvas').getContext('2d', { willReadFrequently: true });
        window.changes = [];
        let last = '';
        const look = (t) => {
          const d = c.getImageData(320, 100, 1, 1).data.join(',');
          if (d !== last) { window.changes.push(t); last = d; }
          if (window.changes.length < 200) requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      });
      const o = await page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top + 20]; });
      await page.mouse.click(o[0] + 300, o[1] + 282);
      await waitTrace(page, '^\\d+ effect end \\d+$\\n.*sound loop', 'the fade');
      const times = await page.evaluate(() => window.changes);
      const gaps = times.slice(2).map((t, k) => t - times[k + 1]).filter((g) => g < 100);
      console.log(`fade frames: ${gaps.length + 1}, interval median ${median(gaps).toFixed(1)} ms, ` +
        `95% ${pct(gaps, 0.95).toFixed(1)} ms, longest ${Math.max(...gaps).toFixed(1)} ms`);

      // At the first click wait, the page's main thread for 5 s: its CPU
      // time (the engine runs there) per display frame.
      await waitTrace(page, '^\\d+ wait click$', 'the click wait');
      await new Promise((r) => setTimeout(r, 1000));
      const session = await page.createCDPSession();
      await session.send('Performance.enable');
      const metric = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
      const frames = () => page.evaluate(() => new Promise((ok) => { let n = 0; const end = performance.now() + 5000; const f = (t) => { ++n; if (t < end) requestAnimationFrame(f); else ok(n); }; requestAnimationFrame(f); }));
      const before = await metric();
      const n = await frames();
      const after = await metric();
      const cpu = (after.TaskDuration - before.TaskDuration) * 1000;
      console.log(`click wait: ${n} display frames in 5 s, main thread ${cpu.toFixed(0)} ms CPU, ` +
        `${(cpu / n).toFixed(2)} ms a frame (${(cpu / 50).toFixed(1)} % of a core)`);
    }
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`first picture after the page's start: median ${median(firsts).toFixed(0)} ms of ${runs} ` +
    `(${firsts.map((f) => f.toFixed(0)).join(', ')}), served from this machine`);
} finally {
  await server.close();
}
