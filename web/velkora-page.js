// The page around the engine: which game to play (the sample game packed
// with the page, a folder or a .zip the player opens or drops, or a game
// served beside the page), the player's files kept in the browser's storage,
// and a few hooks for the page's tests.
'use strict';

(function () {
  // Where things lie in the program's file system.
  const SAMPLE_GAME = '/velkora/demo';
  const GAMES = '/games';
  // The player's files go below ~/.local/share (the engine's place for the
  // files of a game whose folder cannot be written), kept in IndexedDB.
  const PLAYER_FILES = '/home/web_user/.local/share';
  const TRACE_FILE = '/tmp/velkora-trace.txt';

  const params = new URLSearchParams(location.search);
  const statusLine = document.getElementById('status');
  const startBox = document.getElementById('start');
  const canvas = document.getElementById('canvas');

  const page = {
    state: 'loading',  // loading, ready (the choice of a game), running, ended, failed
    exitStatus: null,
    firstPictureMs: null,  // when the canvas first showed the engine's picture, from the page's start
  };
  window.velkora = page;

  function say(text) { statusLine.textContent = text; }

  // The runtime, before it runs anything: the canvas, the messages, the
  // storage. The engine starts only once a game is chosen.
  const Module = {
    canvas: canvas,
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [mountPlayerFiles],
    onRuntimeInitialized: pageReady,
    onExit: (status) => {
      page.exitStatus = status;
      page.state = 'ended';
      say(status === 0 ? 'ゲームは終わりました。ページを読み込み直すと、もう一度遊べます。'
                       : `ゲームは終了コード ${status} で終わりました。`);
    },
    onAbort: (what) => {
      page.state = 'failed';
      say(`エンジンが止まりました: ${what}`);
    },
    setStatus: (text) => { if (text) say(text); },
  };
  window.Module = Module;
  // The engine's end unwinds the program with the runtime's ExitStatus,
  // which no caller catches once the program has slept: it is the end
  // reported above, not a fault.
  window.addEventListener('error', (e) => {
    if (e.error && e.error.name === 'ExitStatus') e.preventDefault();
  });

  // ---- the player's files in IndexedDB ---------------------------------

  // The engine flushes every player's file it writes (fsync): in a page that
  // copies the folder into IndexedDB, and the engine goes on once the copy
  // is made, so a tab closed right after a save loses nothing.

  function mountPlayerFiles() {
    const FS = Module.FS;
    FS.mkdirTree(PLAYER_FILES);
    const IDBFS = FS.filesystems.IDBFS;
    if (!IDBFS || typeof indexedDB === 'undefined') return;
    FS.mount(IDBFS, {}, PLAYER_FILES);
    Module.addRunDependency('player-files');
    FS.syncfs(true, (err) => {
      if (err) console.warn('velkora: the saved files cannot be read:', err);
      Module.removeRunDependency('player-files');
    });
  }

  // ---- games -------------------------------------------------------------

  // A scenario in a folder's listing (names matched ignoring case, as the
  // engine matches them).
  const SCENARIO = /^(?:[0-9]|[1-9][0-9])\.txt$|^velkscn\.dat$|^velk_sec\.dat$/i;

  // Of the files [{path: 'a/b/0.txt', data}], the folder the game is in: the
  // shallowest one holding a scenario. A .zip or a folder often wraps the
  // game in a folder of its name.
  function gameRoot(files) {
    let best = null;
    for (const f of files) {
      const parts = f.path.split('/');
      if (!SCENARIO.test(parts[parts.length - 1])) continue;
      const folder = parts.slice(0, -1).join('/');
      if (best === null || folder.split('/').length < best.split('/').length ||
          (folder === '' && best !== '')) best = folder;
    }
    return best;
  }

  // Writes the game into the program's file system and makes it read-only,
  // so that the player's files go to the kept folder.
  function installGame(name, files) {
    const FS = Module.FS;
    const root = gameRoot(files);
    if (root === null) throw new Error('ゲームのシナリオ（0.txt～99.txt、velkscn.dat）が見つかりません。');
    const folder = `${GAMES}/${name.replace(/[\/\0]/g, '_') || 'game'}`;
    const prefix = root === '' ? '' : root + '/';
    for (const f of files) {
      if (!f.path.startsWith(prefix)) continue;
      const rel = f.path.slice(prefix.length);
      if (rel === '' || rel.split('/').some((p) => p === '..' || p === '.')) continue;
      const target = `${folder}/${rel}`;
      FS.mkdirTree(target.slice(0, target.lastIndexOf('/')));
      FS.writeFile(target, f.data);
    }
    return folder;
  }

  function makeReadOnly(path) {
    const FS = Module.FS;
    const node = FS.stat(path);
    if (FS.isDir(node.mode)) {
      for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') makeReadOnly(`${path}/${name}`);
      FS.chmod(path, 0o555);
    } else {
      FS.chmod(path, 0o444);
    }
  }

  function run(folder) {
    makeReadOnly(folder);
    startBox.hidden = true;
    page.state = 'running';
    say('');
    canvas.focus();
    watchFirstPicture();
    const args = [];
    if (params.has('trace')) args.push('--trace', TRACE_FILE);
    args.push(folder);
    Module.callMain(args);
  }

  async function play(name, loadFiles) {
    try {
      say('ゲームを読み込み中…');
      const files = await loadFiles();
      run(installGame(name, files));
    } catch (e) {
      say(String(e.message || e));
      console.warn(e);
    }
  }

  // ---- .zip files ----------------------------------------------------------

  // The members of a .zip: stored and deflated ones, names in UTF-8 where
  // the archive says so, else in cp932 (Japanese Windows' archivers).
  async function readZip(buffer) {
    const bytes = new Uint8Array(buffer);
    const view = new DataView(buffer);
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); --i) {
      if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
    }
    if (end < 0) throw new Error('.zip として読めません。');
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const utf8 = new TextDecoder('utf-8');
    const cp932 = new TextDecoder('shift_jis');
    const files = [];
    for (let n = 0; n < count; ++n) {
      if (view.getUint32(at, true) !== 0x02014b50) throw new Error('.zip の目録が壊れています。');
      const flags = view.getUint16(at + 8, true);
      const method = view.getUint16(at + 10, true);
      const packed = view.getUint32(at + 20, true);
      const nameLength = view.getUint16(at + 28, true);
      const extraLength = view.getUint16(at + 30, true);
      const commentLength = view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const rawName = bytes.subarray(at + 46, at + 46 + nameLength);
      at += 46 + nameLength + extraLength + commentLength;
      const path = ((flags & 0x800) ? utf8 : cp932).decode(rawName).replace(/\\/g, '/');
      if (path.endsWith('/')) continue;
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      const data = bytes.subarray(start, start + packed);
      if (method === 0) {
        files.push({ path, data });
      } else if (method === 8) {
        const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        files.push({ path, data: new Uint8Array(await new Response(stream).arrayBuffer()) });
      } else {
        throw new Error(`${path}: この圧縮方式（${method}）は読めません。`);
      }
    }
    return files;
  }

  // ---- folders -------------------------------------------------------------

  async function filesOfPicked(fileList) {
    const files = [];
    for (const file of fileList) {
      files.push({ path: file.webkitRelativePath || file.name, data: new Uint8Array(await file.arrayBuffer()) });
    }
    return files;
  }

  // A dropped folder, read through its entries.
  async function filesOfEntry(entry, path, out) {
    if (entry.isFile) {
      const file = await new Promise((ok, fail) => entry.file(ok, fail));
      out.push({ path: path + entry.name, data: new Uint8Array(await file.arrayBuffer()) });
      return;
    }
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) break;
      for (const child of batch) await filesOfEntry(child, `${path}${entry.name}/`, out);
    }
  }

  // A game served beside the page: a .zip, or a folder with a list of its
  // files (velkora-files.txt, one path a line, as `find . -type f` gives).
  async function filesOfServed(url) {
    const get = async (u) => {
      const r = await fetch(u);
      if (!r.ok) throw new Error(`${u} を読めません（${r.status}）。`);
      return r;
    };
    if (/\.zip$/i.test(url)) return readZip(await (await get(url)).arrayBuffer());
    const base = url.endsWith('/') ? url : url + '/';
    const list = (await (await get(base + 'velkora-files.txt')).text()).split(/\r?\n/)
      .map((l) => l.trim().replace(/^\.\//, '')).filter((l) => l !== '' && !l.startsWith('#'));
    return Promise.all(list.map(async (path) => ({
      path, data: new Uint8Array(await (await get(base + path.split('/').map(encodeURIComponent).join('/'))).arrayBuffer()),
    })));
  }

  // ---- the page's start ----------------------------------------------------

  function pageReady() {
    page.state = 'ready';
    say('遊ぶゲームを選んでください。');
    document.getElementById('play-sample').addEventListener('click', () => run(SAMPLE_GAME));
    document.getElementById('pick-folder').addEventListener('change', (e) => {
      const list = e.target.files;
      if (!list || list.length === 0) return;
      const name = (list[0].webkitRelativePath || 'game').split('/')[0];
      play(name, () => filesOfPicked(list));
    });
    document.getElementById('pick-zip').addEventListener('change', (e) => {
      const file = e.target.files && e.target.files[0];
      if (file) play(file.name.replace(/\.zip$/i, ''), async () => readZip(await file.arrayBuffer()));
    });
    startBox.addEventListener('dragover', (e) => { e.preventDefault(); startBox.classList.add('drop'); });
    startBox.addEventListener('dragleave', () => startBox.classList.remove('drop'));
    startBox.addEventListener('drop', (e) => {
      e.preventDefault();
      startBox.classList.remove('drop');
      const item = e.dataTransfer.items && e.dataTransfer.items[0];
      const entry = item && item.webkitGetAsEntry && item.webkitGetAsEntry();
      if (entry && entry.isDirectory) {
        play(entry.name, async () => { const out = []; await filesOfEntry(entry, '', out); return out; });
      } else if (e.dataTransfer.files.length > 0) {
        const file = e.dataTransfer.files[0];
        play(file.name.replace(/\.zip$/i, ''), async () => readZip(await file.arrayBuffer()));
      }
    });
    const game = params.get('game');
    if (game === 'sample') run(SAMPLE_GAME);
    else if (game) play(game.replace(/\/+$/, '').split('/').pop().replace(/\.zip$/i, ''), () => filesOfServed(game));
  }

  // When the canvas first holds a picture (anything but black), for the
  // figure of the time to the first picture.
  function watchFirstPicture() {
    const context = () => canvas.getContext('2d');
    const look = () => {
      if (page.firstPictureMs !== null || page.state !== 'running') return;
      const ctx = context();
      if (ctx) {
        const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 0; i < pixels.length; i += 4 * 97) {
          if (pixels[i] | pixels[i + 1] | pixels[i + 2]) { page.firstPictureMs = performance.now(); return; }
        }
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }

  // ---- for the page's tests --------------------------------------------------

  // The engine's trace so far (with ?trace in the address).
  page.trace = () => {
    try { return Module.FS.readFile(TRACE_FILE, { encoding: 'utf8' }); } catch (e) { return ''; }
  };
  // The canvas's pixels, RGBA, as base64.
  page.canvasPixels = (x, y, w, h) => {
    const data = canvas.getContext('2d').getImageData(x, y, w, h).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(s);
  };
  // The loudness of what the engine plays now (RMS of the last 2048
  // samples), through an analyser beside the speakers.
  let analyser = null;
  page.audioLevel = () => {
    const sdl = Module.SDL2;
    if (!sdl || !sdl.audioContext || !sdl.audio || !sdl.audio.scriptProcessorNode) return -1;
    if (!analyser) {
      analyser = sdl.audioContext.createAnalyser();
      analyser.fftSize = 2048;
      sdl.audio.scriptProcessorNode.connect(analyser);
    }
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const v of samples) sum += v * v;
    return Math.sqrt(sum / samples.length);
  };
  page.audioState = () => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none');
})();
