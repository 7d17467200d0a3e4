// The ways a page opens a game other than the sample: a .zip the player
// picks, a .zip served beside the page, and a folder served beside it with
// its list of files. The small game names a picture in a subfolder with
// cp932 names, `\` and another letter case, as games from Windows do; it
// must find it (no error box) and reach its first click wait.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { test } from 'node:test';
import { serve, launch, waitInPage } from './support.mjs';

const built = path.resolve(process.env.VELKORA_WEB_BUILD || 'build-web/engine-build/web');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-open-'));

// 2x2 pixels, 24 bits.
function tinyBmp() {
  const b = Buffer.alloc(54 + 16);
  b.write('BM', 0);
  b.writeUInt32LE(b.length, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(2, 18);
  b.writeInt32LE(2, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(16, 34);
  b.fill(0x80, 54);
  return b;
}

// The game's files: names as bytes (cp932), contents.
const GAZOU = Buffer.from([0x89, 0xe6, 0x91, 0x9c]);  // 画像 in cp932
const NEKO = Buffer.from([0x94, 0x4c]);               // 猫
const SCENARIO = '\ufeff*define\ngame\n*start\nbg "画像\\猫.bmp",1\n小さな猫がいる。@\nend\n';
const members = [
  { name: Buffer.from('mygame/0.txt'), data: Buffer.from(SCENARIO, 'utf8') },
  { name: Buffer.concat([Buffer.from('mygame/'), GAZOU, Buffer.from('/'), NEKO, Buffer.from('.BMP')]), data: tinyBmp() },
];

function crc32(data) {
  let c = ~0;
  for (const byte of data) {
    c ^= byte;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

// A .zip as Japanese Windows' archivers write it: names in cp932 without
// the UTF-8 flag; the scenario stored, the picture deflated.
function zipOf(files) {
  const locals = [];
  const central = [];
  let offset = 0;
  files.forEach((f, i) => {
    const method = i === 0 ? 0 : 8;
    const packed = method === 0 ? f.data : zlib.deflateRawSync(f.data);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(method, 8);
    head.writeUInt32LE(crc32(f.data), 14);
    head.writeUInt32LE(packed.length, 18);
    head.writeUInt32LE(f.data.length, 22);
    head.writeUInt16LE(f.name.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(method, 10);
    entry.writeUInt32LE(crc32(f.data), 16);
    entry.writeUInt32LE(packed.length, 20);
    entry.writeUInt32LE(f.data.length, 24);
    entry.writeUInt16LE(f.name.length, 28);
    entry.writeUInt32LE(offset, 42);
    locals.push(head, f.name, packed);
    central.push(entry, f.name);
    offset += head.length + f.name.length + packed.length;
  });
  const dir = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dir, end]);
}

// The game as a served folder: names in UTF-8, as a web server has them,
// and its list of files.
function servedFolder(root) {
  const cp932 = new TextDecoder('shift_jis');
  const list = [];
  for (const f of members) {
    const rel = cp932.decode(f.name).replace(/^mygame\//, '');
    fs.mkdirSync(path.join(root, path.dirname(rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), f.data);
    list.push(rel);
  }
  fs.writeFileSync(path.join(root, 'velkora-files.txt'), list.join('\n') + '\n');
}

async function reachesItsPage(page) {
  await waitInPage(page, () => /^\d+ wait click$/m.test(window.velkora.trace()), 'the first click wait', 30000);
  const trace = await page.evaluate(() => window.velkora.trace());
  assert.doesNotMatch(trace, / error /, trace);
  assert.match(trace, /text 小さな猫がいる。/);
}

test('a game opens from a picked .zip, a served .zip and a served folder', async () => {
  const zip = path.join(scratch, 'mygame.zip');
  fs.writeFileSync(zip, zipOf(members));
  const folder = path.join(scratch, 'served', 'mygame');
  servedFolder(folder);
  const server = await serve(built, { '/games/': path.join(scratch, 'served') + '/', '/zips/': scratch + '/' });
  const browser = await launch(path.join(scratch, 'profile'));
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));

    await page.goto(`${server.url}/velkora.html?trace`);
    await waitInPage(page, () => window.velkora.state === 'ready', 'the choice of a game');
    const picker = await page.$('#pick-zip');
    await picker.uploadFile(zip);
    await reachesItsPage(page);
    assert.equal(await page.title(), 'mygame');

    await page.goto(`${server.url}/velkora.html?trace&game=zips/mygame.zip`);
    await reachesItsPage(page);

    await page.goto(`${server.url}/velkora.html?trace&game=games/mygame/`);
    await reachesItsPage(page);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
