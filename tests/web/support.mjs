// What the browser tests share: a static server for the built page on the
// loopback address, and Debian's Chromium, headless, driven by puppeteer-core.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.zip': 'application/zip', '.txt': 'text/plain; charset=utf-8',
};

// Serves the files below `root` on 127.0.0.1 at a free port; `extra` maps
// address paths to other folders (a game served beside the page).
export function serve(root, extra = {}) {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    let base = root;
    let rel = url;
    for (const [prefix, folder] of Object.entries(extra)) {
      if (url.startsWith(prefix)) { base = folder; rel = url.slice(prefix.length); }
    }
    const file = path.join(base, path.normalize('/' + rel));
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok({
    url: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// Chromium from PATH (or VELKORA_CHROMIUM), headless, with a fresh profile
// in `profile` (kept between launches: the page's storage lives there).
// The flags keep it off the network; the sandbox is left out only for root,
// for whom Chromium will not start with it.
export function findChromium() {
  if (process.env.VELKORA_CHROMIUM) return process.env.VELKORA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set VELKORA_CHROMIUM)');
}

export async function launch(profile) {
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`,
    // Timers and frames of a page in the background are not slowed down.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args, defaultViewport: { width: 800, height: 700 } });
}

// Waits until `check` (run in the page) gives a true value, and returns it.
export async function waitInPage(page, check, what, timeoutMs = 30000, ...args) {
  const start = Date.now();
  for (;;) {
    const value = await page.evaluate(check, ...args);
    if (value) return value;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
