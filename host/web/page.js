// The browser edition's page: starts the programs of the module one after
// the other in the same canvas, keeps the RAM image in IndexedDB, and offers
// import, export, the on-screen keys, the help and the palettes.
//
// Every program runs in a fresh instance of the module (createVuk), as every
// program on the desktop is a fresh process. The page holds the last image
// an instance wrote back; an instance gets it as /vuk/ram.img, and when it
// ends the page stores what it wrote back (in IndexedDB) before it starts
// the program that instance asked for. The same script plays an exported
// single-file page (`vuk export-html`), where window.VUK_PLAYER holds the
// program and the module.
//
// One tab at a time has the image: it holds the Web Lock named after the
// image, and it alone runs programs and writes the image. Another tab says
// so and offers to take it over: it asks the holder (BroadcastChannel) to
// stop its program, write its image back and answer, then takes the lock
// (steal, so that no tab waiting in the queue comes between) and reads the
// fresh image. A tab that waits gets the lock by itself when the holder
// closes. The image's record in IndexedDB names the tab that holds it, and
// a write from any other tab is refused in the same transaction, so a tab
// that was hung while another took over cannot write over the newer image.
'use strict';

(function () {
  const IMAGE_PATH = '/vuk/ram.img';
  const IMAGE_BYTES = 1 << 20;
  const player = window.VUK_PLAYER || null;
  const storeName = player ? 'vuk-play' : 'vuk';
  const imageKey = player ? 'image:' + player.name : 'ram.img';

  const IMAGE_OWNER = 'owner:' + imageKey;
  const ANSWER_MS = 4000;    // how long a tab taking over waits for the holder
  const locking = !!(navigator.locks && window.BroadcastChannel);

  const page = {
    wasm: null,          // the compiled module, instantiated for every program
    image: null,         // the last image written back (Uint8Array), or null: none yet
    palette: 'grey',
    running: null,       // the instance now running: {config, ended}
    ready: false,
    words: null,         // the command line of the running program
    events: [],          // what happened, for the tests: {kind, ...}
  };
  // This tab and the others: see "one tab at a time" below.
  const tabs = {
    id: Date.now().toString(36) + '-' + Math.random().toString(36).slice(2),
    state: 'starting',   // owner, leaving, moved, lost, waiting, asking, noanswer, taking
    channel: null,
    release: null,       // lets the held lock go; null while this tab holds none
    queued: null,        // the AbortController of a request waiting in the queue
    entering: null,      // the start after the lock was granted
    leaving: null,       // the hand-over in progress
    timer: 0,
  };
  page.tabs = tabs;
  window.vukPage = page;

  const $ = (id) => document.getElementById(id);

  // ---- IndexedDB: one store, the image under one key ----------------------

  // One connection for the page's life, so that a write-back can start at
  // once (when the page is being closed there is no time to open one).
  let database = null;

  function openStore() {
    if (database) return Promise.resolve(database);
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(storeName, 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => {
        database = request.result;
        database.onclose = () => { database = null; };
        resolve(database);
      };
      request.onerror = () => reject(request.error);
    });
  }

  // Writes the image unless another tab holds it now (the owner record and
  // the image in one transaction); resolves false when it was refused.
  async function storeImage(image) {
    const db = await openStore();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction('files', 'readwrite');
      const files = transaction.objectStore('files');
      let refused = false;
      const owner = files.get(IMAGE_OWNER);
      owner.onsuccess = () => {
        if (!locking || owner.result === tabs.id) {
          files.put(image, imageKey);
        } else {
          refused = true;
          transaction.abort();
        }
      };
      transaction.oncomplete = () => resolve(true);
      transaction.onabort = () => (refused ? resolve(false) : reject(transaction.error));
      transaction.onerror = () => { if (!refused) reject(transaction.error); };
    });
  }

  async function keepImage(image) {
    if (!image || image.length !== IMAGE_BYTES) return false;
    page.image = new Uint8Array(image);
    if (!(await storeImage(page.image))) {
      lostImage();
      return false;
    }
    forgetPending();
    page.events.push({ kind: 'stored' });
    return true;
  }

  // ---- the module ----------------------------------------------------------

  function base64Bytes(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  async function compileModule() {
    if (player) return WebAssembly.compile(base64Bytes(player.wasm));
    const response = await fetch('vuk.wasm');
    if (!response.ok) throw new Error('vuk.wasm: ' + response.status);
    return WebAssembly.compile(await response.arrayBuffer());
  }

  // What runs, in words for the header: the program zone vukrun plays, else
  // the system program by what it is.
  function runningName(words) {
    if (words[0] === 'vukrun' && words[1]) return words[1];
    if (words[0] === 'vukmenu' || words[0] === 'vukmenu1') return 'shell';
    if (words[0] === 'vukspred') return 'sprite editor';
    return words[0];
  }

  function say(text) {
    $('status').textContent = text;
  }

  function addOutput(text) {
    const out = $('output');
    out.textContent = (out.textContent + text + '\n').split('\n').slice(-12).join('\n');
  }

  function environment(extra) {
    const env = Object.assign({}, extra || {});
    env.VUK_RAM = IMAGE_PATH;
    env.VUK_PALETTE = page.palette;
    return env;
  }

  // Runs one program: words[0] names it. Resolves when it has ended, with
  // its exit status, what it printed, the image it left and the start it
  // asked for (null for none).
  function runInstance(words, env, files) {
    return new Promise((resolve) => {
      const allFiles = Object.assign({}, files || {});
      if (page.image) allFiles[IMAGE_PATH] = page.image;
      const result = { status: -1, out: '', err: '', image: null, next: null };
      let ended = false;
      const config = {
        thisProgram: words[0],
        arguments: words.slice(1),
        vukEnv: environment(env),
        vukFiles: allFiles,
        noInitialRun: false,
        print: (text) => { result.out += text + '\n'; },
        printErr: (text) => {
          result.err += text + '\n';
          if (page.onPrintErr) page.onPrintErr(text, words);
        },
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(page.wasm, imports).then((instance) => receive(instance));
          return {};
        },
        vukDraw: drawPicture,
        vukHelp: showHelp,
        vukStart: (nextWords, nextEnv) => { result.next = { words: nextWords, env: nextEnv }; },
        vukEnded: (status) => finish(status),
        onAbort: (what) => { result.err += String(what) + '\n'; finish(134); },
      };
      function finish(status) {
        if (ended) return;
        ended = true;
        result.status = status;
        result.image = config.vukReadFile ? config.vukReadFile(IMAGE_PATH) : null;
        result.files = (path) => (config.vukReadFile ? config.vukReadFile(path) : null);
        resolve(result);
      }
      result.config = config;
      page.current = config;
      createVuk(config).catch((error) => {
        result.err += String(error) + '\n';
        finish(134);
      });
    });
  }

  // Runs a command of the `vuk` tool on the page's image; the image it
  // writes back is kept.
  async function runTool(args, files) {
    const result = await runInstance(['vuk'].concat(args), {}, files);
    if (result.err) addOutput(result.err.trim());
    if (result.status === 0 && result.image) await keepImage(result.image);
    return result;
  }

  // Plays programs one after the other, from `words`, until one ends
  // without starting another (or the page stops it).
  async function play(words, env) {
    let start = { words, env: env || {} };
    while (start && !page.stopping) {
      page.words = start.words;
      page.events.push({ kind: 'start', words: start.words });
      say(runningName(start.words));
      const run = runInstance(start.words, start.env, null);
      page.running = { config: page.current, ended: run };
      const result = await run;
      page.running = null;
      if (result.out) addOutput(result.out.trimEnd());
      if (result.err) addOutput(result.err.trim());
      if (result.image) await keepImage(result.image);
      page.events.push({ kind: 'end', words: start.words, status: result.status });
      if (page.stopping) break;
      start = result.next ? { words: result.next.words, env: envObject(result.next.env) } : null;
      if (!start) ended(result.status);
    }
  }

  function envObject(list) {
    const env = {};
    for (const entry of list || []) {
      const at = entry.indexOf('=');
      if (at > 0) env[entry.slice(0, at)] = entry.slice(at + 1);
    }
    return env;
  }

  // Ends the running program (it writes its image back, as a closed window
  // makes it do) and waits until no program runs. The request is repeated
  // until it is heard: an instance that is still starting cannot take it.
  async function stopRunning() {
    if (!page.playing) return;
    page.stopping = true;
    let done = false;
    page.playing.then(() => { done = true; });
    while (!done) {
      const running = page.running;
      if (running && running.config._web_quit) running.config._web_quit();
      await Promise.race([page.playing, new Promise((resolve) => setTimeout(resolve, 50))]);
    }
    page.stopping = false;
  }

  function startPlaying(words, env) {
    if (!mayRun()) return Promise.resolve();
    $('ended').hidden = true;
    page.playing = play(words, env);
    return page.playing;
  }

  function firstProgram() {
    if (player) return ['vukrun', player.name];
    const asked = location.hash.replace(/^#/, '');
    return ['vukmenu', 'vukmenu1', 'vukspred'].includes(asked) ? [asked] : ['vukmenu'];
  }

  function ended(status) {
    $('ended-text').textContent = player
      ? 'The program has ended.'
      : 'The program has ended' + (status ? ' (status ' + status + ').' : '.');
    $('ended').hidden = false;
    say('ended');
    page.events.push({ kind: 'idle' });
  }

  // ---- the picture -----------------------------------------------------------

  const canvas = $('screen');
  const context = canvas.getContext('2d');
  const picture = context.createImageData(128, 64);

  function drawPicture(rgba) {
    picture.data.set(rgba);
    context.putImageData(picture, 0, 0);
    if (!page.ready) {
      page.ready = true;
      page.readyMs = performance.now();
      page.events.push({ kind: 'ready', ms: page.readyMs });
    }
  }

  // The largest whole scale that fits, in device pixels, so every screen
  // pixel is a square of whole device pixels.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const box = $('screen-box');
    const width = box.clientWidth;
    const reserved = $('controls').offsetHeight + $('keys').offsetHeight + $('bar').offsetHeight + 24;
    const height = Math.max(64, window.innerHeight - reserved);
    const scale = Math.max(1, Math.floor(Math.min((width * ratio) / 128, (height * ratio) / 64)));
    canvas.style.width = (128 * scale) / ratio + 'px';
    canvas.style.height = (64 * scale) / ratio + 'px';
    page.scale = scale;
  }

  // ---- help, palette, on-screen keys --------------------------------------

  function showHelp(open) {
    const help = $('help');
    if (open && page.current && page.current._web_help_text) {
      $('help-text').textContent = page.current.UTF8ToString(page.current._web_help_text());
    }
    help.hidden = !open;
  }

  function setPalette(name) {
    page.palette = name === 'lcd' ? 'lcd' : 'grey';
    try { localStorage.setItem('vuk-palette', page.palette); } catch (e) { /* private mode */ }
    document.body.dataset.palette = page.palette;
    $('palette').textContent = 'Palette: ' + (page.palette === 'lcd' ? 'LCD' : 'grey');
    if (page.running && page.running.config._web_set_palette) {
      page.running.config._web_set_palette(page.palette === 'lcd' ? 1 : 0);
    }
  }

  function touchKeys() {
    for (const button of document.querySelectorAll('#keys button')) {
      const [row, column] = button.dataset.key.split(',').map(Number);
      const send = (down) => {
        const running = page.running;
        if (running && running.config._web_touch_key) running.config._web_touch_key(row, column, down);
      };
      let held = false;
      const press = (event) => {
        event.preventDefault();
        if (button.setPointerCapture && event.pointerId !== undefined) {
          try { button.setPointerCapture(event.pointerId); } catch (e) { /* not capturable */ }
        }
        if (!held) { held = true; send(1); }
      };
      const release = () => { if (held) { held = false; send(0); } };
      button.addEventListener('pointerdown', press);
      button.addEventListener('pointerup', release);
      button.addEventListener('pointercancel', release);
      button.addEventListener('lostpointercapture', release);
      button.addEventListener('contextmenu', (event) => event.preventDefault());
    }
  }

  // ---- game pads ------------------------------------------------------------

  // Once a frame every pad's whole state goes to the running program
  // (_web_pad: the standard layout's buttons as bits, the left stick, the
  // triggers), which holds keys by the same mapping and press rule as the
  // window. The note under the keys says when a pad is connected.
  const PAD_SLOTS = 4;
  function readPads() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
    const running = page.running;
    const send = running && running.config._web_pad;
    let connected = 0;
    for (let slot = 0; slot < PAD_SLOTS; ++slot) {
      const pad = pads[slot];
      if (!pad || !pad.connected) {
        if (send) running.config._web_pad(slot, 0, 0, 0, 0, 0, 0);
        continue;
      }
      ++connected;
      if (!send) continue;
      const buttons = pad.buttons || [];
      const value = (i) => (buttons[i] ? (typeof buttons[i] === 'object' ? buttons[i].value || 0 : buttons[i]) : 0);
      let bits = 0;
      for (let i = 0; i < Math.min(buttons.length, 31); ++i) {
        const button = buttons[i];
        if (button && (button.pressed || (typeof button === 'number' && button > 0.5))) bits |= 1 << i;
      }
      const axes = pad.axes || [];
      running.config._web_pad(slot, 1, bits, axes[0] || 0, axes[1] || 0, value(6), value(7));
    }
    const note = $('pad-note');
    if (note && note.hidden !== (connected === 0)) {
      note.hidden = connected === 0;
      page.events.push({ kind: connected ? 'pad connected' : 'pad disconnected' });
      fitCanvas();
    }
    window.requestAnimationFrame(readPads);
  }

  // ---- import and export --------------------------------------------------

  // A .vuk file into its zone, as `vuk import-examples` stores a file (named
  // after it as `vuk run` names a zone: the base name without its extension,
  // upper case, at most 8 characters; a VUK: line in front when it has
  // none; line ends folded), then the shell again. The tool refuses a name
  // it would refuse on the desktop.
  async function importFile(file) {
    const data = new Uint8Array(await file.arrayBuffer());
    const base = file.name.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '').replace(/[\x00-\x1f]/g, '_');
    if (!mayRun()) return -1;
    await stopRunning();
    const result = await runTool(['import', '/import'],
      { ['/import/' + (base || '_') + '.vuk']: data });
    if (result.out) addOutput(result.out.trim());
    const imported = /^(\S+)\s+\S.*: (imported|up to date)$/m.exec(result.out);
    page.events.push({ kind: 'imported', name: imported ? imported[1] : null, status: result.status });
    startPlaying(['vukmenu']);
    return result.status;
  }

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // The image as the running program would write it back now.
  async function currentImage() {
    const running = page.running;
    if (running && running.config._web_checkpoint && running.config._web_checkpoint()) {
      const image = running.config.vukReadFile(IMAGE_PATH);
      if (image) await keepImage(image);
    }
    return page.image;
  }

  async function programNames() {
    await currentImage();
    const result = await runInstance(['vuk', 'ls'], {}, null);
    const names = [];
    for (const line of result.out.split('\n')) {
      const words = line.trim().split(/\s+/);
      if (words.length >= 5 && words[0] === '1' && words[words.length - 1] === 'VUK:') names.push(words[1]);
    }
    return names;
  }

  // A program's text as `vuk get` writes it (bytes), or null after a message.
  async function programText(name) {
    await currentImage();
    const result = await runInstance(['vuk', 'get', '--', name, '/out.vuk'], {}, null);
    const text = result.files('/out.vuk');
    if (result.status !== 0 || !text) { addOutput(result.err.trim()); return null; }
    return text;
  }

  async function exportProgram(name) {
    const text = await programText(name);
    if (!text) return null;
    download(name.toLowerCase() + '.vuk', text, 'text/plain');
    page.events.push({ kind: 'exported', name });
    return new TextDecoder().decode(text);
  }

  async function uploadImage(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length !== IMAGE_BYTES) {
      addOutput('vuk: ' + file.name + ': not a RAM image: ' + bytes.length + ' bytes, expected ' + IMAGE_BYTES);
      return false;
    }
    if (!mayRun()) return false;
    await stopRunning();
    const old = page.image;
    page.image = bytes;
    const check = await runInstance(['vuk', 'ls'], {}, null);
    if (check.status !== 0) {
      addOutput(check.err.trim().replace(IMAGE_PATH, file.name));
      page.image = old;
    } else {
      await keepImage(bytes);
    }
    startPlaying(firstProgram());
    return check.status === 0;
  }

  // ---- controls -----------------------------------------------------------

  function controls() {
    $('help-button').addEventListener('click', () => {
      const open = $('help').hidden;
      if (page.running && page.running.config._web_help) page.running.config._web_help(open ? 1 : 0);
      else showHelp(open);
    });
    $('help').addEventListener('click', () => {
      if (page.running && page.running.config._web_help) page.running.config._web_help(0);
      else showHelp(false);
    });
    $('palette').addEventListener('click', () => setPalette(page.palette === 'lcd' ? 'grey' : 'lcd'));
    $('again').textContent = player ? 'Play again (Enter)' : 'Start again (Enter)';
    $('again').addEventListener('click', () => startPlaying(firstProgram()));
    window.addEventListener('keydown', (event) => {
      // With no program running the page itself answers the help keys, as
      // the running program's module does.
      if (!page.running && (event.code === 'F10' || (event.ctrlKey && event.code === 'KeyH') ||
          (event.code === 'Escape' && !$('help').hidden))) {
        event.preventDefault();
        showHelp(event.code !== 'Escape' && $('help').hidden);
        return;
      }
      if (!$('ended').hidden && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
        event.preventDefault();
        startPlaying(firstProgram());
      }
    });
    if (player) return;
    $('import').addEventListener('click', () => $('import-file').click());
    $('import-file').addEventListener('change', async () => {
      const file = $('import-file').files[0];
      $('import-file').value = '';
      if (file) await importFile(file);
    });
    $('export').addEventListener('click', async () => {
      const list = $('export-list');
      list.textContent = '';
      for (const name of await programNames()) {
        const button = document.createElement('button');
        button.textContent = name;
        button.addEventListener('click', () => { $('export-box').hidden = true; exportProgram(name); });
        list.appendChild(button);
      }
      $('export-box').hidden = false;
    });
    $('export-close').addEventListener('click', () => { $('export-box').hidden = true; });
    $('download').addEventListener('click', async () => {
      const image = await currentImage();
      if (image) download('ram.img', image, 'application/octet-stream');
    });
    $('upload').addEventListener('click', () => $('upload-file').click());
    $('upload-file').addEventListener('change', async () => {
      const file = $('upload-file').files[0];
      $('upload-file').value = '';
      if (file) await uploadImage(file);
    });
    document.querySelectorAll('[data-start]').forEach((button) => {
      button.addEventListener('click', async () => {
        if (!mayRun()) return;
        await stopRunning();
        startPlaying([button.dataset.start]);
      });
    });
    // Drag and drop: a .vuk file is imported, a 1 MiB file is taken as an image.
    document.addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dropping'); });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', async (event) => {
      event.preventDefault();
      document.body.classList.remove('dropping');
      const file = event.dataTransfer.files[0];
      if (!file) return;
      if (file.size === IMAGE_BYTES && !/\.vuk$/i.test(file.name)) await uploadImage(file);
      else await importFile(file);
    });
    // A browser without Web Locks: say so when another tab has the page open.
    if (!locking && window.BroadcastChannel) {
      const channel = new BroadcastChannel(storeName);
      channel.onmessage = (event) => {
        if (event.data === 'hello') channel.postMessage('here');
        $('tabs').hidden = false;
      };
      channel.postMessage('hello');
    }
  }

  // A hidden or closing page writes the running program's image back, as a
  // closed terminal makes a desktop program do. A page being closed has no
  // time left for IndexedDB, so the image goes to localStorage at once
  // (packed: the image is mostly zeros) and into IndexedDB on the next visit.
  const pendingKey = storeName + ':pending:' + imageKey;

  function packImage(bytes) {
    const parts = [];
    let at = 0;
    while (at < bytes.length) {
      while (at < bytes.length && bytes[at] === 0) ++at;
      if (at >= bytes.length) break;
      // A run of data ends at 32 zero bytes in a row.
      let end = at;
      let zeros = 0;
      while (end < bytes.length && zeros < 32) {
        zeros = bytes[end] === 0 ? zeros + 1 : 0;
        ++end;
      }
      end -= zeros;
      let text = '';
      for (let i = at; i < end; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(end, i + 0x8000)));
      }
      parts.push(at.toString(36) + ',' + btoa(text));
      at = end;
    }
    return parts.join(';');
  }

  function unpackImage(text) {
    const bytes = new Uint8Array(IMAGE_BYTES);
    for (const part of text ? text.split(';') : []) {
      const [start, data] = part.split(',');
      const raw = atob(data);
      const at = parseInt(start, 36);
      if (!(at >= 0) || at + raw.length > IMAGE_BYTES) return null;
      for (let i = 0; i < raw.length; ++i) bytes[at + i] = raw.charCodeAt(i);
    }
    return bytes;
  }

  const pendingOwnerKey = pendingKey + ':owner';

  function forgetPending() {
    try {
      localStorage.removeItem(pendingKey);
      localStorage.removeItem(pendingOwnerKey);
    } catch (e) { /* private mode */ }
  }

  function keepOnLeaving() {
    const save = () => {
      if (locking && tabs.state !== 'owner') return;
      const running = page.running;
      if (!running || !running.config._web_checkpoint || !running.config._web_checkpoint()) return;
      const image = running.config.vukReadFile(IMAGE_PATH);
      if (!image || image.length !== IMAGE_BYTES) return;
      page.image = new Uint8Array(image);
      try {
        localStorage.setItem(pendingOwnerKey, tabs.id);
        localStorage.setItem(pendingKey, packImage(page.image));
      } catch (e) { /* no room */ }
      storeImage(page.image).catch(() => {});
    };
    document.addEventListener('visibilitychange', () => { if (document.hidden) save(); });
    window.addEventListener('pagehide', save);
  }

  // The image a page being closed left in localStorage, if any.
  function pendingImage() {
    try {
      const text = localStorage.getItem(pendingKey);
      return text === null ? null : unpackImage(text);
    } catch (e) {
      return null;
    }
  }

  // An instance ends by throwing the runtime's ExitStatus out of whatever
  // call it was in; that is no error of the page.
  function quietEnds() {
    const isEnd = (error) => error && error.name === 'ExitStatus';
    window.addEventListener('error', (event) => { if (isEnd(event.error)) event.preventDefault(); });
    window.addEventListener('unhandledrejection', (event) => { if (isEnd(event.reason)) event.preventDefault(); });
  }

  // ---- one tab at a time -----------------------------------------------------

  // Whether this tab may run programs and change the image now.
  function mayRun() {
    return !locking || tabs.state === 'owner';
  }

  const tabTexts = {
    waiting: ['VUK is open in another tab.', 'Use VUK here',
      'One tab at a time has the RAM image. This tab starts by itself when the other one closes.'],
    asking: ['Asking the other tab to write its image back and let go...', null, ''],
    noanswer: ['The other tab does not answer.', 'Take over anyway',
      'It may be busy or asleep. Taking over here loses what it did since it last wrote the image back.'],
    moved: ['VUK moved to another tab.', 'Take it back', 'Its image was written back before it moved.'],
    lost: ['VUK was taken over by another tab.', 'Take it back',
      'It did not wait for this tab: what this tab had not yet written back is not kept.'],
  };

  function setTabState(state) {
    tabs.state = state;
    const text = tabTexts[state];
    $('tabs-box').hidden = !text;
    if (text) {
      $('tabs-text').textContent = text[0];
      $('tabs-take').textContent = text[1] || '';
      $('tabs-take').hidden = !text[1];
      $('tabs-more').textContent = text[2];
      $('ended').hidden = true;
      showHelp(false);
      say(state === 'moved' || state === 'lost' ? 'in another tab' : 'waiting');
    }
    for (const button of document.querySelectorAll('#controls button')) button.disabled = !mayRun();
    page.events.push({ kind: 'tabs', state });
  }

  // Asks for the lock; `options` as navigator.locks takes them. Resolves
  // true once this tab holds it (and has started), false when it did not
  // get it (not available, or the request withdrawn).
  function requestLock(options) {
    return new Promise((resolve) => {
      let granted = false;
      let letGo = null;
      navigator.locks.request(lockName(), options, (lock) => {
        if (!lock) { resolve(false); return null; }
        granted = true;
        return new Promise((done) => {
          letGo = done;
          tabs.release = done;
          resolve(true);
          enter();
        });
      }).catch(() => {
        if (!granted) { resolve(false); return; }
        // Another tab took the lock from this one.
        if (tabs.release === letGo) tabs.release = null;
        lostImage();
        queueForLock();
      });
    });
  }

  function lockName() {
    return storeName + ':' + imageKey;
  }

  // Waits in the browser's queue: the lock comes when the tab holding it
  // closes (or lets go).
  function queueForLock() {
    if (tabs.queued || tabs.release) return;
    const controller = new AbortController();
    tabs.queued = controller;
    requestLock({ signal: controller.signal }).then(() => {
      if (tabs.queued === controller) tabs.queued = null;
    });
  }

  function leaveQueue() {
    if (tabs.queued) tabs.queued.abort();
    tabs.queued = null;
  }

  // The lock is this tab's: read the image as the last holder left it and
  // start the first program.
  function enter() {
    clearTimeout(tabs.timer);
    leaveQueue();
    setTabState('owner');
    tabs.entering = (async () => {
      let claimed;
      try {
        claimed = await claimImage();
      } catch (error) {
        say('cannot start: ' + error);
        return;
      }
      page.image = claimed.image && claimed.image.length === IMAGE_BYTES ? new Uint8Array(claimed.image) : null;
      await start(claimed.previous);
    })();
    return tabs.entering;
  }

  // Names this tab as the image's holder and reads the image, in one
  // transaction.
  async function claimImage() {
    const db = await openStore();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction('files', 'readwrite');
      const files = transaction.objectStore('files');
      const claimed = { previous: null, image: null };
      const owner = files.get(IMAGE_OWNER);
      owner.onsuccess = () => {
        claimed.previous = owner.result === undefined ? null : owner.result;
        if (locking) files.put(tabs.id, IMAGE_OWNER);
      };
      const image = files.get(imageKey);
      image.onsuccess = () => { claimed.image = image.result || null; };
      transaction.oncomplete = () => resolve(claimed);
      transaction.onerror = () => reject(transaction.error);
    });
  }

  // Another tab wrote this image: from now on this one writes nothing.
  function lostImage() {
    if (tabs.state !== 'owner' && tabs.state !== 'leaving') return;
    const wasRunning = tabs.state === 'owner';
    setTabState('lost');
    if (wasRunning) stopRunning();
  }

  // Another tab asks for the image: the program here ends (and writes its
  // image back), then this tab answers and the other one takes the lock.
  function handOver(to) {
    if (tabs.state === 'owner') {
      setTabState('leaving');
      say('moving to another tab');
      tabs.leaving = (async () => {
        try { await tabs.entering; } catch (e) { /* it said so */ }
        await stopRunning();
        if (tabs.state !== 'leaving') return;
        setTabState('moved');
        page.events.push({ kind: 'moved' });
      })();
    }
    if (!tabs.leaving) return;
    tabs.leaving.then(() => {
      if (!tabs.release) return;
      tabs.channel.postMessage({ kind: 'released', from: tabs.id, to });
      // Should the asking tab be gone before it takes the lock, let it go,
      // so that the queue moves on.
      const release = tabs.release;
      setTimeout(() => {
        if (tabs.release === release) {
          tabs.release = null;
          release();
        }
      }, 2 * ANSWER_MS);
    });
  }

  // This tab asks for the image ("Use VUK here", "Take it back").
  async function askForImage() {
    if (tabs.state === 'noanswer') { takeOver(); return; }
    if (!['waiting', 'moved', 'lost'].includes(tabs.state)) return;
    // Still held here (the tab it moved to never took it): start again.
    if (tabs.release) { enter(); return; }
    if (!tabs.release && !tabs.queued && (await requestLock({ ifAvailable: true }))) return;
    setTabState('asking');
    tabs.channel.postMessage({ kind: 'release', from: tabs.id });
    clearTimeout(tabs.timer);
    tabs.timer = setTimeout(() => { if (tabs.state === 'asking') setTabState('noanswer'); }, ANSWER_MS);
  }

  // Takes the lock from whichever tab holds it.
  function takeOver() {
    clearTimeout(tabs.timer);
    leaveQueue();
    setTabState('taking');
    requestLock({ steal: true });
  }

  function listenToTabs() {
    tabs.channel = new BroadcastChannel(lockName());
    tabs.channel.onmessage = (event) => {
      const message = event.data || {};
      if (message.kind === 'release' && message.from !== tabs.id && tabs.release) {
        handOver(message.from);
      } else if (message.kind === 'released' && message.to === tabs.id && tabs.state === 'asking') {
        takeOver();
      }
    };
    $('tabs-take').addEventListener('click', askForImage);
  }

  async function boot() {
    // For scripts and tests.
    page.tool = runTool;
    page.programNames = programNames;
    page.importFile = importFile;
    page.exportProgram = exportProgram;
    page.programText = programText;
    page.uploadImage = uploadImage;
    page.stopRunning = stopRunning;
    page.startPlaying = startPlaying;
    quietEnds();
    try { page.palette = localStorage.getItem('vuk-palette') || 'grey'; } catch (e) { /* private mode */ }
    setPalette(page.palette);
    controls();
    touchKeys();
    window.requestAnimationFrame(readPads);
    keepOnLeaving();
    fitCanvas();
    window.addEventListener('resize', fitCanvas);
    say('loading');
    try {
      page.wasm = await compileModule();
    } catch (error) {
      say('cannot start: ' + error);
      return;
    }
    if (!locking) {
      await enter();
      return;
    }
    listenToTabs();
    if (!(await requestLock({ ifAvailable: true }))) {
      setTabState('waiting');
      queueForLock();
    }
  }

  // Starts with the image read (page.image); `previous` names the tab that
  // held it before (null: none, or a browser without locks).
  async function start(previous) {
    // A page closed while a program ran left its image in localStorage:
    // it is taken when that page held the image last.
    const pending = pendingImage();
    if (pending) {
      let writer = null;
      try { writer = localStorage.getItem(pendingOwnerKey); } catch (e) { /* private mode */ }
      if (!locking || writer === null || writer === previous) await keepImage(pending);
      else forgetPending();
    }
    if (!mayRun()) return;
    if (player) {
      // The program as exported, in its zone; the rest (its save slots) as
      // this page left it.
      // The name after "--": a zone may be named "-GAME".
      const result = await runTool(['put', '--raw', '--', player.name, '/play.vuk'],
        { '/play.vuk': base64Bytes(player.program) });
      if (result.status !== 0) { say('cannot store the program'); return; }
    } else if (!page.image) {
      await runTool(['import', '/examples']);
    }
    if (!mayRun()) return;
    page.events.push({ kind: 'booted' });
    startPlaying(firstProgram());
  }

  boot();
})();
