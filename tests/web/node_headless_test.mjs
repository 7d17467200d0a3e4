// The web build's engine against the desktop build's, both headless on the
// same inputs: the sample game's autoplay script gives the same trace, the
// same screenshots and the same mixed sound, byte for byte.
//
//   VELKORA_WEB_BUILD=DIR (velkora-node.js) VELKORA_NATIVE=PROGRAM node tests/web/node_headless_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const built = path.resolve(process.env.VELKORA_WEB_BUILD || 'build-web/engine-build/web');
const native = path.resolve(process.env.VELKORA_NATIVE || 'build/engine/velkora');

// One headless run of the sample game in its own scratch folder; the
// folder's name is the same for both builds (the trace names files in it).
function play(command, prefixArgs, env, folder, extraArgs = []) {
  fs.mkdirSync(folder);
  const game = path.join(folder, 'demo');
  fs.cpSync(path.join(source, 'examples/demo'), game, { recursive: true });
  const shots = path.join(folder, 'shots');
  fs.mkdirSync(shots);
  const args = [...prefixArgs, '--headless', '--input', path.join(source, 'examples/demo-autoplay.txt'),
    '--trace', path.join(folder, 'trace.txt'), '--screenshot-dir', shots,
    '--audio-out', path.join(folder, 'sound.wav'), ...extraArgs, game];
  execFileSync(command, args, { cwd: folder, env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  return {
    trace: fs.readFileSync(path.join(folder, 'trace.txt'), 'utf8').split(folder).join('FOLDER'),
    shots: Object.fromEntries(fs.readdirSync(shots).sort().map((n) => [n, fs.readFileSync(path.join(shots, n))])),
    sound: fs.readFileSync(path.join(folder, 'sound.wav')),
  };
}

test('the sample game runs in node as on the desktop', () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-node-'));
  try {
    // The web build finds its fonts in a folder: there, the desktop's IPA
    // fonts, which fontconfig gives the desktop build.
    const fonts = path.join(scratch, 'fonts');
    fs.mkdirSync(fonts);
    for (const f of ['ipafont-gothic/ipag.ttf', 'ipafont-mincho/ipam.ttf'])
      fs.copyFileSync(path.join('/usr/share/fonts/opentype', f), path.join(fonts, path.basename(f)));
    const web = play('node', ['--no-experimental-fetch', path.join(built, 'velkora-node.js')],
      { VELKORA_FONT_DIR: fonts }, path.join(scratch, 'web'));
    fs.renameSync(path.join(scratch, 'web'), path.join(scratch, 'web-done'));
    const desk = play(native, [], {}, path.join(scratch, 'web'));
    assert.equal(web.trace, desk.trace);
    assert.ok(Object.keys(desk.shots).length >= 10, 'the autoplay script takes its screenshots');
    assert.deepEqual(Object.keys(web.shots), Object.keys(desk.shots));
    for (const name of Object.keys(desk.shots)) assert.ok(web.shots[name].equals(desk.shots[name]), `${name} differs`);
    assert.ok(web.sound.equals(desk.sound), 'the mixed sound differs');
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
