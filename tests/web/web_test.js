// The browser edition in Debian's chromium, driven by puppeteer-core: the
// page served from 127.0.0.1 and an exported page opened from a file. The
// pictures in the canvas are read back pixel by pixel and compared with the
// headless captures (VUK_SCREEN_TEXT) of the desktop programs.
//
//   node tests/web/web_test.js [BUILD]     (BUILD: build folder, default build)
//
// Needs BUILD/web (make web), BUILD/bin (make) and /usr/bin/chromium. Prints
// one line a test and "N passed, N failed"; the exit status is 1 when any
// failed.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('./serve');

const root = path.resolve(__dirname, '..', '..');
const build = path.resolve(root, process.argv[2] || process.env.VUK_BUILD || 'build');
const webDir = path.join(build, 'web');
const binDir = path.join(build, 'bin');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vuk-web-'));
const deskImage = path.join(work, 'desk.img');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- the desktop side --------------------------------------------------

function vuk(args, env) {
  return childProcess.execFileSync(path.join(binDir, 'vuk'), args,
    { env: Object.assign({}, process.env, { VUK_RAM: deskImage }, env || {}), cwd: work });
}

// The last frame a desktop program shows, headless, on a copy of the image.
function deskCapture(program, args, setup) {
  const image = path.join(work, 'capture.img');
  fs.copyFileSync(deskImage, image);
  if (setup) setup(image);
  const out = path.join(work, 'capture.txt');
  fs.rmSync(out, { force: true });
  childProcess.spawnSync(path.join(binDir, program), args, {
    env: Object.assign({}, process.env, {
      VUK_RAM: image, VUK_DISPLAY: 'none', VUK_TIMEOUT_MS: '3000', VUK_SCREEN_TEXT: out,
    }),
    stdio: 'ignore',
  });
  return fs.readFileSync(out, 'utf8').split('\n').slice(0, 64);
}

// ---- the page side -------------------------------------------------------

// The canvas's pixels as grey levels, by the colours the page shows each
// level in now; '?' for a colour that is no level's.
async function canvasLevels(page) {
  return page.evaluate(() => {
    const instance = (window.vukPage.running && window.vukPage.running.config) || window.vukPage.current;
    const colours = [];
    for (let level = 0; level < 5; ++level) colours.push(instance._web_level_colour(level));
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, 128, 64).data;
    const lines = [];
    for (let y = 0; y < 64; ++y) {
      let line = '';
      for (let x = 0; x < 128; ++x) {
        const at = (y * 128 + x) * 4;
        const rgb = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
        const level = colours.indexOf(rgb);
        line += level < 0 ? '?' : String(level);
      }
      lines.push(line);
    }
    return lines;
  });
}

function differing(a, b) {
  let count = 0;
  for (let y = 0; y < 64; ++y) {
    for (let x = 0; x < 128; ++x) if ((a[y] || '')[x] !== (b[y] || '')[x]) ++count;
  }
  return count;
}

// Waits until the canvas shows `expected`; fails with the number of pixels
// that still differ.
async function waitForPicture(page, expected, what) {
  let last = null;
  for (let i = 0; i < 100; ++i) {
    last = await canvasLevels(page);
    if (differing(last, expected) === 0) return;
    await sleep(50);
  }
  const row = last.findIndex((line, y) => line !== expected[y]);
  throw new Error(what + ': ' + differing(last, expected) + ' pixels differ from the desktop capture;' +
    ' first in row ' + row + ':\n  page    ' + last[row] + '\n  desktop ' + expected[row]);
}

async function waitFor(page, predicate, arg, what) {
  try {
    await page.waitForFunction(predicate, { timeout: 10000, polling: 25 }, arg);
  } catch (error) {
    const events = await page.evaluate(() => JSON.stringify(window.vukPage && window.vukPage.events));
    throw new Error('timed out waiting for ' + what + '; events: ' + events);
  }
}

// Waits for a start of `words` (joined by spaces) after event number `from`.
function waitForStart(page, words, from, what) {
  return waitFor(page, ([joined, after]) => window.vukPage.events.slice(after)
    .some((e) => e.kind === 'start' && e.words.join(' ') === joined), [words, from], what);
}

const eventCount = (page) => page.evaluate(() => window.vukPage.events.length);

async function press(page, key, times) {
  for (let i = 0; i < (times || 1); ++i) {
    await page.keyboard.press(key);
    await sleep(120);
  }
}

// Save slot 0 of a program, read with the page's own `vuk get`.
async function slotZero(page, program) {
  return page.evaluate(async (name) => {
    const result = await window.vukPage.tool(['get', '~' + name, '/slots', '--raw']);
    const bytes = result.files('/slots');
    if (result.status !== 0 || !bytes) return -1;
    return (bytes[0] === 0 ? 1 : -1) * ((bytes[1] << 8) | bytes[2]);
  }, program);
}

// ---- the module alone, in node --------------------------------------------

// Runs one program of the module in node (no page): resolves with its exit
// status, what it printed and a reader of its files.
function runModule(words, env, files) {
  const createVuk = require(path.join(webDir, 'vuk.js'));
  // Handed over, so that the module does not fetch it (node's fetch takes
  // no file names).
  ctx.wasm = ctx.wasm || fs.readFileSync(path.join(webDir, 'vuk.wasm'));
  return new Promise((resolve) => {
    const result = { status: -1, out: '', err: '' };
    const config = {
      wasmBinary: ctx.wasm,
      thisProgram: words[0], arguments: words.slice(1), vukEnv: env, vukFiles: files,
      print: (text) => { result.out += text + '\n'; },
      printErr: (text) => { result.err += text + '\n'; },
      vukEnded: (status) => {
        result.status = status;
        result.files = (file) => config.vukReadFile(file);
        resolve(result);
      },
    };
    createVuk(config);
  });
}

// ---- the tests -----------------------------------------------------------

const tests = [];
function test(name, body) { tests.push({ name, body }); }

const ctx = {};

test('the module plays every example headless as the desktop programs do', async () => {
  process.setMaxListeners(0);  // each instance listens on the process
  const ram = '/vuk/ram.img';
  const made = await runModule(['vuk', 'import', '/examples'], { VUK_RAM: ram }, {});
  assert.strictEqual(made.status, 0, made.err);
  const image = made.files(ram);
  const examples = path.join(root, 'examples');
  const names = fs.readdirSync(examples).filter((f) => f.endsWith('.vuk')).map((f) => f.slice(0, -4));
  assert.ok(names.length > 5);
  const wrong = [];
  for (const name of names) {
    const expected = fs.readFileSync(path.join(examples, name + '.screen.txt'), 'utf8');
    const keys = path.join(examples, name + '.keys');
    const files = { [ram]: image };
    const env = { VUK_RAM: ram, VUK_DISPLAY: 'none', VUK_TIMEOUT_MS: '120000', VUK_SCREEN_TEXT: '/screen.txt' };
    if (fs.existsSync(keys)) { files['/keys'] = fs.readFileSync(keys); env.VUK_KEYS = '/keys'; }
    const run = await runModule(['vukrun', name.toUpperCase()], env, files);
    const screen = run.files('/screen.txt');
    if (run.status !== 0 || !screen || Buffer.from(screen).toString() !== expected) {
      wrong.push(name + ' (status ' + run.status + ') ' + run.err.trim());
    }
  }
  assert.deepStrictEqual(wrong, []);
});

test('first visit: the shell with the examples, its picture as the desktop shows it', async () => {
  const page = ctx.page;
  const start = Date.now();
  await page.goto(ctx.url);
  await waitFor(page, () => window.vukPage && window.vukPage.ready, null, 'the first picture');
  await waitForStart(page, 'vukmenu', 0, 'the shell');
  await waitFor(page, () => document.getElementById('status').textContent === 'shell', null, 'the header names the shell');
  await waitForPicture(page, ctx.shell, 'the shell');
  ctx.readyMs = await page.evaluate(() => window.vukPage.readyMs);
  ctx.loadedMs = Date.now() - start;
  // What a first-time visitor reads names EXE's PC key as the key map does.
  const read = await page.evaluate(() => ({
    note: document.getElementById('first-steps').textContent,
    help: window.vukPage.current.UTF8ToString(window.vukPage.current._web_help_text()),
  }));
  const exe = /^EXE +(\w+)/m.exec(read.help);
  assert.ok(exe, 'the key map names EXE:\n' + read.help);
  assert.ok(read.note.includes('start it with ' + exe[1] + ", the handheld's EXE"), read.note);
  assert.ok(read.note.includes('? or F10'), read.note);
});

test('the canvas is crisp at the largest whole scale that fits', async () => {
  const page = ctx.page;
  for (const [width, height] of [[900, 700], [500, 400], [1280, 900]]) {
    await page.setViewport({ width, height });
    await sleep(100);
    const box = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const rect = canvas.getBoundingClientRect();
      return { w: rect.width, h: rect.height, right: rect.right, bottom: rect.bottom,
        rendering: getComputedStyle(canvas).imageRendering, scale: window.vukPage.scale,
        room: document.getElementById('screen-box').clientWidth };
    });
    assert.strictEqual(box.w, 128 * box.scale, 'width ' + box.w + ' at scale ' + box.scale);
    assert.strictEqual(box.h, 64 * box.scale);
    assert.ok(box.right <= width && box.bottom <= height, 'fits the page ' + JSON.stringify(box));
    assert.ok(128 * (box.scale + 1) > box.room || box.bottom + 64 > height, 'a larger scale would not fit');
    assert.strictEqual(box.rendering, 'pixelated');
  }
  await page.setViewport({ width: 900, height: 700 });
});

test('Down and Enter start a program, its picture, and the break key brings the shell back', async () => {
  const page = ctx.page;
  let from = await eventCount(page);
  await press(page, 'ArrowDown', 5);  // BOUNCE COUNTER DICE DRAW GAME HELLO
  await press(page, 'Enter');
  await waitForStart(page, 'vukrun HELLO VUKMENU.EXE', from, 'vukrun HELLO');
  await waitFor(page, () => document.getElementById('status').textContent === 'HELLO', null, 'the header names HELLO');
  await waitForPicture(page, ctx.hello, 'HELLO');
  from = await eventCount(page);
  await press(page, 'Pause');
  await waitForStart(page, 'vukmenu', from, 'the shell again');
  await waitForPicture(page, ctx.shell, 'the shell after the break key');
});

test('a save slot survives a reload', async () => {
  const page = ctx.page;
  let from = await eventCount(page);
  await press(page, 'ArrowDown');
  await press(page, 'Enter');  // COUNTER: slot 0 counts its runs; EXE ends it
  await waitForStart(page, 'vukrun COUNTER VUKMENU.EXE', from, 'COUNTER');
  await sleep(300);
  await press(page, 'Enter');
  await waitForStart(page, 'vukmenu', from + 1, 'the shell after COUNTER');
  assert.strictEqual(await slotZero(page, 'COUNTER'), 1);
  await page.reload();
  await waitFor(page, () => window.vukPage && window.vukPage.ready, null, 'the page again');
  assert.strictEqual(await slotZero(page, 'COUNTER'), 1, 'slot 0 after the reload');
  assert.deepStrictEqual(await page.evaluate(() => window.vukPage.events
    .filter((e) => e.kind === 'tabs').map((e) => e.state)), ['owner'], 'the reloaded tab has VUK at once');
  from = await eventCount(page);
  await press(page, 'ArrowDown');
  await press(page, 'Enter');
  await waitForStart(page, 'vukrun COUNTER VUKMENU.EXE', from, 'COUNTER again');
  await sleep(300);
  await press(page, 'Enter');
  await waitForStart(page, 'vukmenu', from + 1, 'the shell after COUNTER again');
  assert.strictEqual(await slotZero(page, 'COUNTER'), 2, 'the second run read the first one\'s slot');
});

test('an imported .vuk file runs; while it is busy the page answers and the break key ends it', async () => {
  const page = ctx.page;
  const from = await eventCount(page);
  const input = await page.$('#import-file');
  await input.uploadFile(ctx.busyFile);
  await waitFor(page, (after) => window.vukPage.events.slice(after)
    .some((e) => e.kind === 'imported' && e.name === 'ABUSY' && e.status === 0), from, 'the import');
  await waitForStart(page, 'vukmenu', from, 'the shell after the import');
  await sleep(300);
  const started = await eventCount(page);
  await press(page, 'Enter');  // ABUSY sorts first
  await waitForStart(page, 'vukrun ABUSY VUKMENU.EXE', started, 'vukrun ABUSY');
  await waitForPicture(page, ctx.busy, 'ABUSY');
  // The program never waits: the page still answers and sees keys.
  for (let i = 0; i < 5; ++i) {
    const t0 = Date.now();
    await page.evaluate(() => document.title);
    ctx.busyAnswerMs = Math.max(ctx.busyAnswerMs || 0, Date.now() - t0);
    await press(page, 'KeyQ');
  }
  const stopped = await eventCount(page);
  await press(page, 'Pause');
  await waitForStart(page, 'vukmenu', stopped, 'the shell after breaking ABUSY');
  await waitForPicture(page, ctx.shellWithBusy, 'the shell that lists ABUSY');
});

test('the on-screen keys: Down and EXE start a program', async () => {
  const page = ctx.page;
  await sleep(300);
  const from = await eventCount(page);
  await page.click('#keys button[data-key="9,4"]');
  await sleep(150);
  await page.click('#keys button[data-key="9,4"]');
  await sleep(150);
  await page.click('#keys button[data-key="1,2"]');  // ABUSY BOUNCE COUNTER
  await waitForStart(page, 'vukrun COUNTER VUKMENU.EXE', from, 'COUNTER from the on-screen keys');
  await sleep(300);
  await page.click('#keys button[data-key="1,2"]');  // EXE ends it
  await waitForStart(page, 'vukmenu', from + 1, 'the shell after COUNTER');
});

// A pad in the page: navigator.getGamepads answers a scripted pad, which the
// page reads once a frame like a real one.
async function padButton(page, index, pressed) {
  await page.evaluate(([i, down]) => {
    window.scriptedPad.buttons[i] = { pressed: down, value: down ? 1 : 0 };
  }, [index, pressed]);
}

async function padPress(page, ...indices) {
  for (const i of indices) await padButton(page, i, true);
  await sleep(40);
  for (const i of indices) await padButton(page, i, false);
  await sleep(200);
}

test('a game pad: the note, the d-pad and A start a program, Back with Start is the break key', async () => {
  const page = ctx.page;
  await sleep(300);
  assert.strictEqual(await page.$eval('#pad-note', (note) => note.hidden), true, 'a note without a pad');
  await page.evaluate(() => {
    const pad = { connected: true, id: 'scripted pad', axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.scriptedPad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
  });
  await waitFor(page, () => !document.getElementById('pad-note').hidden, null, 'the pad note');
  // The help lists the pad's buttons.
  await press(page, 'F10');
  await waitFor(page, () => document.getElementById('help-text').textContent.includes('Back+Start  BREAK'),
    null, 'the pad in the help');
  await press(page, 'Escape');
  await sleep(200);
  const from = await eventCount(page);
  await padPress(page, 13);                   // d-pad down
  await page.evaluate(() => { window.scriptedPad.axes[1] = 0.9; });  // the stick down
  await sleep(40);
  await page.evaluate(() => { window.scriptedPad.axes[1] = 0.1; });
  await sleep(200);
  await padPress(page, 0);                    // A: ABUSY BOUNCE COUNTER
  await waitForStart(page, 'vukrun COUNTER VUKMENU.EXE', from, 'COUNTER from the pad');
  await sleep(300);
  const started = await eventCount(page);
  await padPress(page, 8);                    // Back alone: nothing
  await sleep(500);
  const starts = await page.evaluate((after) => window.vukPage.events.slice(after)
    .filter((e) => e.kind === 'start').length, started);
  assert.strictEqual(starts, 0, 'Back alone ended the program');
  await padButton(page, 8, true);             // Back held, then Start
  await sleep(40);
  await padPress(page, 9);
  await padButton(page, 8, false);
  await waitForStart(page, 'vukmenu', started, 'the shell after Back with Start');
  await page.evaluate(() => { window.scriptedPad.connected = false; });
  await waitFor(page, () => document.getElementById('pad-note').hidden, null, 'the note gone');
});

test('on a touch screen the on-screen keys answer taps', async () => {
  const page = ctx.page;
  // A touch viewport may reload the page: the shell starts again.
  await page.setViewport({ width: 390, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await waitFor(page, () => window.vukPage && window.vukPage.running && window.vukPage.ready, null, 'the shell');
  await sleep(300);
  // On a phone the keys keep two rows, the cursor keys with EXE, ESC and
  // BREAK, then F1 to F6, every one a finger's size.
  const rows = await page.evaluate(() => {
    const byRow = {};
    for (const button of document.querySelectorAll('#keys button')) {
      const rect = button.getBoundingClientRect();
      (byRow[Math.round(rect.top)] = byRow[Math.round(rect.top)] || []).push(
        { text: button.textContent, small: rect.width < 40 || rect.height < 40 });
    }
    return Object.keys(byRow).sort((a, b) => a - b).map((top) => byRow[top]);
  });
  assert.deepStrictEqual(rows.map((row) => row.map((key) => key.text).join(' ')),
    ['\u25C0 \u25B2 \u25BC \u25B6 EXE ESC BREAK', 'F1 F2 F3 F4 F5 F6'], JSON.stringify(rows));
  assert.ok(rows.flat().every((key) => !key.small), JSON.stringify(rows));
  const from = await eventCount(page);
  const tap = async (key) => {
    const box = await (await page.$('#keys button[data-key="' + key + '"]')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await sleep(150);
  };
  await tap('9,4');
  await tap('9,4');
  await tap('1,2');
  await waitForStart(page, 'vukrun COUNTER VUKMENU.EXE', from, 'COUNTER from taps');
  await sleep(300);
  await tap('1,2');  // EXE ends it
  await waitForStart(page, 'vukmenu', from + 1, 'the shell after COUNTER');
  await page.setViewport({ width: 900, height: 700 });
  await waitFor(page, () => window.vukPage && window.vukPage.running && window.vukPage.ready, null, 'the shell');
  await sleep(300);
});

test('the Sprite editor button starts vukspred in place of the shell', async () => {
  const page = ctx.page;
  const from = await eventCount(page);
  await page.click('[data-start="vukspred"]');
  await waitForStart(page, 'vukspred', from, 'vukspred');
  await waitForPicture(page, ctx.spred, 'the sprite editor');
  const back = await eventCount(page);
  await page.click('[data-start="vukmenu"]');
  await waitForStart(page, 'vukmenu', back, 'the shell again');
  await waitForPicture(page, ctx.shellWithBusy, 'the shell again');
});

test('a .vuk file dropped on the page is imported', async () => {
  const page = ctx.page;
  const from = await eventCount(page);
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], 'Dropped.vuk', { type: 'text/plain' }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, '#FNCT MAIN\r\n#FEND\r\n');
  await waitFor(page, (after) => window.vukPage.events.slice(after)
    .some((e) => e.kind === 'imported' && e.name === 'DROPPED' && e.status === 0), from, 'the drop');
  await waitForStart(page, 'vukmenu', from, 'the shell after the drop');
  const text = await page.evaluate(async () => {
    const result = await window.vukPage.tool(['get', 'DROPPED', '/out']);
    return new TextDecoder().decode(result.files('/out'));
  });
  assert.strictEqual(text, 'VUK:\n#FNCT MAIN\n#FEND\n');
  // Taken out again, with the shell stopped so that it cannot write it back.
  const back = await eventCount(page);
  await page.evaluate(async () => {
    await window.vukPage.stopRunning();
    await window.vukPage.tool(['rm', 'DROPPED']);
    window.vukPage.startPlaying(['vukmenu']);
  });
  await waitForStart(page, 'vukmenu', back, 'the shell without DROPPED');
});

// The tab box's text in a page, or null while it is hidden.
const tabText = (page) => page.evaluate(() => (document.getElementById('tabs-box').hidden ? null
  : document.getElementById('tabs-text').textContent));

async function screenshot(page, name) {
  if (process.env.VUK_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.VUK_WEB_SHOTS, name + '.png') });
}

async function openSecond() {
  const second = await ctx.browser.newPage();
  second.on('pageerror', (error) => ctx.errors.push('second tab: ' + error.message));
  await second.setViewport({ width: 900, height: 700 });
  return second;
}

test('a second tab says that VUK is open in another tab and starts nothing', async () => {
  const second = await openSecond();
  ctx.second = second;
  await second.goto(ctx.url);
  await waitFor(second, () => !document.getElementById('tabs-box').hidden, null, 'the message in the new tab');
  assert.strictEqual(await tabText(second), 'VUK is open in another tab.');
  await sleep(500);
  const started = await second.evaluate(() => window.vukPage.events.filter((e) => e.kind === 'start').length);
  assert.strictEqual(started, 0, 'the second tab started a program');
  assert.strictEqual(await tabText(ctx.page), null, 'the first tab still has VUK');
  assert.ok(await ctx.page.evaluate(() => window.vukPage.running !== null));
  await screenshot(second, 'tab-waiting');
});

test('taking over: the first tab writes its running program\'s slot back and moves, the second reads it', async () => {
  const page = ctx.page;
  const second = ctx.second;
  let from = await eventCount(page);
  await page.evaluate(() => window.vukPage.importFile(
    new File(['VUK:\n#FNCT MAIN\n#WRTE .0 .5\n#PAUS\n#FEND\n'], 'aatab.vuk')));
  await waitForStart(page, 'vukmenu', from, 'the shell after the import');
  await sleep(300);
  from = await eventCount(page);
  await press(page, 'Enter');  // AATAB sorts first
  await waitForStart(page, 'vukrun AATAB VUKMENU.EXE', from, 'AATAB');
  await sleep(300);  // it has written slot 0 and waits for EXE: not yet written back
  const moving = await eventCount(page);
  const seen = await eventCount(second);
  await second.evaluate(() => document.getElementById('tabs-take').click());
  await waitForStart(second, 'vukmenu', seen, 'the shell in the second tab');
  assert.strictEqual(await slotZero(second, 'AATAB'), 5, 'the slot moved with the image');
  await waitFor(page, () => !document.getElementById('tabs-box').hidden, null, 'the moved message');
  assert.strictEqual(await tabText(page), 'VUK moved to another tab.');
  const events = await page.evaluate((after) => window.vukPage.events.slice(after).map((e) => e.kind), moving);
  assert.ok(events.includes('end') && events.includes('moved'), events.join(' '));
  assert.strictEqual(await page.evaluate(() => window.vukPage.running), null, 'the first tab still runs');
  // Keys in the first tab start nothing there now.
  const quiet = await eventCount(page);
  await press(page, 'Enter');
  await sleep(200);
  assert.strictEqual(await page.evaluate((after) => window.vukPage.events.slice(after)
    .filter((e) => e.kind === 'start').length, quiet), 0);
  await waitForPicture(second, ctx.shellWithTab, 'the shell in the second tab');
  await screenshot(page, 'tab-moved');
  await screenshot(second, 'tab-taken');
});

test('closing the tab that has VUK lets the waiting tab in without a click', async () => {
  const page = ctx.page;
  const from = await eventCount(page);
  await ctx.second.close();
  ctx.second = null;
  await waitForStart(page, 'vukmenu', from, 'the shell back in the first tab');
  assert.strictEqual(await tabText(page), null);
  assert.strictEqual(await slotZero(page, 'AATAB'), 5);
  // AATAB out again, so that the shell shows what the next tests expect.
  const back = await eventCount(page);
  await page.evaluate(async () => {
    await window.vukPage.stopRunning();
    await window.vukPage.tool(['rm', 'AATAB']);
    await window.vukPage.tool(['rm', '~AATAB']);
    window.vukPage.startPlaying(['vukmenu']);
  });
  await waitForStart(page, 'vukmenu', back, 'the shell without AATAB');
  await waitForPicture(page, ctx.shellWithBusy, 'the shell without AATAB');
});

test('a tab that does not answer: the other says so, takes over only when asked, and the first writes nothing after', async () => {
  const page = ctx.page;
  const second = await openSecond();
  await second.goto(ctx.url);
  await waitFor(second, () => !document.getElementById('tabs-box').hidden, null, 'the message in the new tab');
  // The first tab hangs for 7 s.
  const hang = page.evaluate(() => { const end = Date.now() + 7000; while (Date.now() < end); });
  await sleep(100);
  await second.evaluate(() => document.getElementById('tabs-take').click());
  await waitFor(second, () => document.getElementById('tabs-text').textContent === 'The other tab does not answer.',
    null, 'the note that the first tab does not answer');
  await screenshot(second, 'tab-noanswer');
  const seen = await eventCount(second);
  await second.evaluate(() => document.getElementById('tabs-take').click());  // Take over anyway
  await waitForStart(second, 'vukmenu', seen, 'the shell in the second tab');
  await hang;
  await waitFor(page, () => document.getElementById('tabs-text').textContent === 'VUK was taken over by another tab.',
    null, 'the first tab knows');
  // A write from the first tab now is refused: the second's image stays.
  const written = await page.evaluate(async () => {
    const result = await window.vukPage.tool(['put', 'AALATE', '/late.vuk'], { '/late.vuk': new TextEncoder().encode('VUK:\n') });
    return result.status;
  });
  assert.strictEqual(written, 0);
  assert.ok(!(await second.evaluate(() => window.vukPage.programNames())).includes('AALATE'));
  await page.reload();
  await waitFor(page, () => !document.getElementById('tabs-box').hidden, null, 'the message after a reload');
  assert.ok(!(await second.evaluate(() => window.vukPage.programNames())).includes('AALATE'));
  // Taken back by a click: the second tab hands it over.
  const from = await eventCount(page);
  await page.bringToFront();
  await page.click('#tabs-take');
  await waitForStart(page, 'vukmenu', from, 'the shell back in the first tab');
  await waitFor(second, () => document.getElementById('tabs-text').textContent === 'VUK moved to another tab.',
    null, 'the moved message in the second tab');
  await second.close();
  await waitForPicture(page, ctx.shellWithBusy, 'the shell without AALATE');
});

test('a browser without Web Locks: both tabs run, and both say that they share no lock', async () => {
  const context = await ctx.browser.createIncognitoBrowserContext();
  const open = async () => {
    const tab = await context.newPage();
    tab.on('pageerror', (error) => ctx.errors.push('no locks: ' + error.message));
    await tab.evaluateOnNewDocument(() => { delete Navigator.prototype.locks; });
    await tab.goto(ctx.url);
    await waitForStart(tab, 'vukmenu', 0, 'the shell');
    return tab;
  };
  const first = await open();
  const second = await open();
  await waitFor(second, () => !document.getElementById('tabs').hidden, null, 'the note in the new tab');
  await waitFor(first, () => !document.getElementById('tabs').hidden, null, 'the note in the first tab');
  assert.strictEqual(await tabText(second), null);
  await context.close();
});

test('the page with everything is at most 400 KB gzipped', async () => {
  let total = 0;
  for (const file of fs.readdirSync(webDir)) {
    if (file === 'player.html') continue;  // the template of vuk export-html, not loaded
    total += require('zlib').gzipSync(fs.readFileSync(path.join(webDir, file)), { level: 9 }).length;
  }
  ctx.gzipped = total;
  assert.ok(total <= 400 * 1024, total + ' bytes gzipped');
});

test('the help shows the key map over the picture; Esc closes it', async () => {
  const page = ctx.page;
  await sleep(200);
  await press(page, 'F10');
  await waitFor(page, () => !document.getElementById('help').hidden, null, 'the help');
  const text = await page.$eval('#help-text', (element) => element.textContent);
  assert.match(text, /PageDown\s+6,1/);
  assert.match(text, /Page keys/);
  assert.match(text, /The program waits/);
  const from = await eventCount(page);
  await press(page, 'Enter');  // reaches no program while the help is open
  await press(page, 'Escape');
  await waitFor(page, () => document.getElementById('help').hidden, null, 'the help to close');
  await sleep(300);
  assert.strictEqual(await eventCount(page), from, 'no program started');
  await waitForPicture(page, ctx.shellWithBusy, 'the shell under the help');
});

test('with no program running F10 still opens the help and Esc closes it', async () => {
  const page = ctx.page;
  await press(page, 'Escape');  // leaves the shell
  await waitFor(page, () => !document.getElementById('ended').hidden, null, 'the shell to end');
  await press(page, 'F10');
  await waitFor(page, () => !document.getElementById('help').hidden, null, 'the help');
  assert.match(await page.$eval('#help-text', (element) => element.textContent), /Page keys/);
  await press(page, 'Escape');
  await waitFor(page, () => document.getElementById('help').hidden, null, 'the help to close');
  const from = await eventCount(page);
  await press(page, 'Enter');
  await waitForStart(page, 'vukmenu', from, 'the shell again');
  await waitForPicture(page, ctx.shellWithBusy, 'the shell again');
});

test('the LCD palette shows the same levels in its own colours', async () => {
  const page = ctx.page;
  const grey = await page.evaluate(() => window.vukPage.running.config._web_level_colour(0));
  const label = () => page.$eval('#palette', (button) => button.textContent);
  assert.strictEqual(await label(), 'Palette: grey');
  await page.click('#palette');
  const lcd = await page.evaluate(() => window.vukPage.running.config._web_level_colour(0));
  assert.notStrictEqual(lcd, grey);
  assert.strictEqual(await label(), 'Palette: LCD');
  await waitForPicture(page, ctx.shellWithBusy, 'the shell in the LCD palette');
  await page.click('#palette');
  await waitForPicture(page, ctx.shellWithBusy, 'the shell in grey again');
  assert.strictEqual(await label(), 'Palette: grey');
});

test('export a program\'s text and download the image; both read on the desktop', async () => {
  const page = ctx.page;
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.target().createCDPSession();
  await session.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#export');
  await page.waitForSelector('#export-list button');
  const buttons = await page.$$eval('#export-list button', (list) => list.map((b) => b.textContent));
  assert.ok(buttons.includes('HELLO') && buttons.includes('ABUSY'), buttons.join(' '));
  await page.evaluate(() => [...document.querySelectorAll('#export-list button')]
    .find((b) => b.textContent === 'HELLO').click());
  await page.click('#download');
  const exported = path.join(downloads, 'hello.vuk');
  const image = path.join(downloads, 'ram.img');
  for (let i = 0; i < 100 && !(fs.existsSync(exported) && fs.existsSync(image)); ++i) await sleep(50);
  await sleep(200);
  assert.strictEqual(fs.readFileSync(exported, 'utf8'), vuk(['get', 'HELLO']).toString());
  assert.strictEqual(fs.statSync(image).size, 1 << 20);
  const listing = vuk(['ls'], { VUK_RAM: image }).toString();
  assert.match(listing, /ABUSY .* VUK:/);
  assert.match(listing, /~COUNTER .* vuksave/);
});

test('an uploaded image replaces the page\'s; a file that is no image is refused', async () => {
  const page = ctx.page;
  const upload = path.join(work, 'upload.img');
  fs.copyFileSync(deskImage, upload);
  vuk(['put', 'AAUP', path.join(root, 'examples', 'hello.vuk')], { VUK_RAM: upload });
  let from = await eventCount(page);
  await (await page.$('#upload-file')).uploadFile(upload);
  await waitForStart(page, 'vukmenu', from, 'the shell on the uploaded image');
  const names = await page.evaluate(() => window.vukPage.programNames());
  assert.strictEqual(names[0], 'AAUP');
  assert.ok(!names.includes('ABUSY'), 'the old image is gone');
  const bad = path.join(work, 'bad.img');
  fs.writeFileSync(bad, Buffer.alloc(1000));
  await (await page.$('#upload-file')).uploadFile(bad);
  await waitFor(page, () => /not a RAM image/.test(document.getElementById('output').textContent),
    null, 'the refusal');
  assert.deepStrictEqual(await page.evaluate(() => window.vukPage.programNames()), names);
});

test('a reload while a program runs keeps what it wrote, as a closed terminal does', async () => {
  const page = ctx.page;
  let from = await eventCount(page);
  await page.evaluate(() => window.vukPage.importFile(
    new File(['VUK:\n#FNCT MAIN\n#WRTE .0 .7\n#PAUS\n#FEND\n'], 'aaslot.vuk')));
  await waitForStart(page, 'vukmenu', from, 'the shell after the import');
  await sleep(300);
  from = await eventCount(page);
  await press(page, 'Enter');  // AASLOT sorts first
  await waitForStart(page, 'vukrun AASLOT VUKMENU.EXE', from, 'AASLOT');
  await sleep(300);  // it has written slot 0 and waits for EXE
  await page.reload();
  await waitFor(page, () => window.vukPage && window.vukPage.ready, null, 'the page again');
  assert.strictEqual(await slotZero(page, 'AASLOT'), 7);
});

test('vuk export-html: the page plays its program from a file, and keeps its save slots', async () => {
  const page = ctx.page;
  const hello = path.join(work, 'hello.html');
  vuk(['export-html', 'HELLO', hello]);
  await page.goto('file://' + hello);
  await waitFor(page, () => window.vukPage && window.vukPage.ready, null, 'the exported page');
  await waitForPicture(page, ctx.hello, 'HELLO from the file');
  const counter = path.join(work, 'counter.html');
  vuk(['export-html', 'COUNTER', counter]);
  // COUNTER counts its runs in slot 0 and waits for EXE.
  const playOnce = async (what) => {
    await waitFor(page, () => window.vukPage && window.vukPage.ready, null, what);
    await sleep(300);
    await press(page, 'Enter');
    await waitFor(page, () => window.vukPage.events.some((e) => e.kind === 'idle'), null, what + ' to end');
  };
  await page.goto('file://' + counter);
  await playOnce('COUNTER');
  assert.strictEqual(await slotZero(page, 'COUNTER'), 1);
  await page.reload();
  await playOnce('COUNTER again');
  assert.strictEqual(await slotZero(page, 'COUNTER'), 2);
  const size = fs.statSync(counter).size;
  const gzipped = require('zlib').gzipSync(fs.readFileSync(counter), { level: 9 }).length;
  ctx.exported = { size, gzipped };
});

test('an exported page open twice: the second waits, and plays once the first is gone', async () => {
  const second = await openSecond();
  await second.goto('file://' + path.join(work, 'counter.html'));
  await waitFor(second, () => !document.getElementById('tabs-box').hidden, null, 'the message in the new tab');
  assert.strictEqual(await tabText(second), 'VUK is open in another tab.');
  await screenshot(second, 'player-waiting');
  await ctx.page.goto('about:blank');
  await waitFor(second, () => window.vukPage.ready, null, 'the program in the second tab');
  assert.strictEqual(await tabText(second), null);
  assert.strictEqual(await slotZero(second, 'COUNTER'), 2, 'the slots the first tab left');
  await second.close();
});

test('vuk export-html: a name that reads as an option or a placeholder plays and is shown as it is', async () => {
  const page = ctx.page;
  const source = path.join(work, 'named.vuk');
  fs.writeFileSync(source, vuk(['get', 'HELLO']));
  for (const name of ['-HELLO', '@STYLE@']) {
    vuk(['put', '--', name, source]);
    const file = path.join(work, 'named.html');
    vuk(['export-html', '--', name, file]);
    await page.goto('file://' + file);
    await waitFor(page, () => window.vukPage && window.vukPage.ready, null, name);
    await waitForPicture(page, deskCapture('vukrun', [name]), name + ' from the file');
    assert.strictEqual(await page.title(), 'VUK - ' + name);
    assert.strictEqual(await page.$eval('#output', (out) => out.textContent), '');
  }
});

test('the page raised no errors', async () => {
  assert.deepStrictEqual(ctx.errors, []);
});

// ---- the code editor -------------------------------------------------------

const EDITED = 'VUK:\n#FNCT MAIN\n#CLRS\n#RECT .10 .10 .60 .40 .4 .2\n#TEXT .70 .20 "EDITED" .3\n#DRAW\n#PAUS\n#FEND\n';

// Replaces the editor's text by typing it, as a person would.
async function typeProgram(page, text) {
  await page.click('#editor .cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
}

const editorText = (page) => page.evaluate(() => window.vukPage.studio.view.state.doc.toString());
const listed = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#programs button')].map((b) => b.dataset.program));

async function answerNext(page, answer) {
  page.once('dialog', (dialog) => dialog.accept(answer));
}

async function ctrl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

test('the editor: a new program typed in colour, run with Ctrl+Enter as the desktop shows it, Esc stops it', async () => {
  const page = ctx.page;
  await page.goto(ctx.url);
  await waitFor(page, () => window.vukPage && window.vukPage.events.some((e) => e.kind === 'studio ready'),
    null, 'the editor');
  const names = await listed(page);
  assert.ok(names.includes('HELLO') && names.includes('BOUNCE'), names.join(' '));
  assert.ok((await editorText(page)).startsWith('VUK:'), 'the first program is open');

  await answerNext(page, 'aaedit');
  await page.click('#studio-new');
  await waitFor(page, () => window.vukPage.studio.current === 'AAEDIT', null, 'the new program');
  assert.ok((await listed(page)).includes('AAEDIT'));
  await typeProgram(page, EDITED);
  assert.strictEqual(await editorText(page), EDITED);
  const colours = await page.evaluate(() => {
    const colour = (selector, text) => {
      const token = [...document.querySelectorAll('#editor ' + selector)].find((e) => e.textContent === text);
      return token ? getComputedStyle(token).color : null;
    };
    return { command: colour('.tok-command', '#RECT'), number: colour('.tok-number', '.60'),
      string: colour('.tok-string', '"EDITED"'), header: colour('.tok-header', 'VUK:'),
      plain: getComputedStyle(document.querySelector('#editor .cm-content')).color };
  });
  for (const [kind, colour] of Object.entries(colours)) assert.ok(colour, kind + ' has no token');
  assert.strictEqual(new Set(Object.values(colours)).size, 5, JSON.stringify(colours));
  const gutter = await page.evaluate(() => [...document.querySelectorAll('#editor .cm-lineNumbers .cm-gutterElement')]
    .map((e) => e.textContent).filter((t) => t));
  assert.deepStrictEqual(gutter.slice(-EDITED.split('\n').length), EDITED.split('\n').map((_, i) => String(i + 1)));

  const file = path.join(work, 'aaedit.vuk');
  fs.writeFileSync(file, EDITED);
  const expected = deskCapture('vukrun', ['AAEDIT'], (image) => vuk(['put', 'AAEDIT', file], { VUK_RAM: image }));
  let from = await eventCount(page);
  await ctrl(page, 'Enter');
  await waitForStart(page, 'vukrun AAEDIT', from, 'the run from the editor');
  await waitForPicture(page, expected, 'AAEDIT run from the editor');
  await screenshot(page, 'studio-run');
  // The zone holds the text as typed.
  const stored = await page.evaluate(async () => new TextDecoder().decode(await window.vukPage.programText('AAEDIT')));
  assert.strictEqual(stored, EDITED);

  // Keys typed in the editor stay there: Enter would be the EXE that ends the program.
  await page.keyboard.press('Enter');
  await sleep(400);
  assert.ok(await page.evaluate(() => window.vukPage.running !== null), 'the program still runs');
  await ctrl(page, 'KeyZ');
  assert.strictEqual(await editorText(page), EDITED);

  from = await eventCount(page);
  await page.keyboard.press('Escape');
  await waitFor(page, (after) => window.vukPage.events.slice(after)
    .some((e) => e.kind === 'end' && e.words.join(' ') === 'vukrun AAEDIT'), from, 'Esc to stop the program');

  // With the network cut the loaded page still stores and runs a program.
  await page.setOfflineMode(true);
  try {
    from = await eventCount(page);
    await page.click('#studio-run');
    await waitForStart(page, 'vukrun AAEDIT', from, 'the run offline');
    await waitForPicture(page, expected, 'AAEDIT offline');
    // The button gives the canvas the focus: EXE now reaches the program.
    await page.keyboard.press('Enter');
    await waitFor(page, (after) => window.vukPage.events.slice(after)
      .some((e) => e.kind === 'end' && e.words.join(' ') === 'vukrun AAEDIT'), from, 'EXE to end the program');
  } finally {
    await page.setOfflineMode(false);
  }
});

test('the editor: an error report puts the cursor on its line; each program keeps its own undo history', async () => {
  const page = ctx.page;
  const faulty = EDITED.replace('#DRAW', '#DRAX');
  await typeProgram(page, faulty);
  let from = await eventCount(page);
  await ctrl(page, 'Enter');
  await waitFor(page, (after) => window.vukPage.events.slice(after).some((e) => e.kind === 'studio error'),
    from, 'the error report');
  const at = await page.evaluate(() => {
    const view = window.vukPage.studio.view;
    return { line: view.state.doc.lineAt(view.state.selection.main.head).number, focused: view.hasFocus,
      note: document.getElementById('studio-note').textContent };
  });
  assert.deepStrictEqual([at.line, at.focused], [6, true], JSON.stringify(at));
  assert.ok(/Unknown command/.test(at.note), at.note);
  await screenshot(page, 'studio-error');
  from = await eventCount(page);
  await page.keyboard.press('Escape');
  await waitFor(page, (after) => window.vukPage.events.slice(after).some((e) => e.kind === 'end'), from, 'the stop');

  // HELLO gets an edit of its own; AAEDIT's undo still knows only its own.
  await page.click('#programs button[data-program="HELLO"]');
  await waitFor(page, () => window.vukPage.studio.current === 'HELLO', null, 'HELLO in the editor');
  const hello = await editorText(page);
  await page.click('#editor .cm-content');
  await page.keyboard.type('X');
  await page.click('#programs button[data-program="AAEDIT"]');
  await waitFor(page, () => window.vukPage.studio.current === 'AAEDIT', null, 'AAEDIT again');
  assert.strictEqual(await editorText(page), faulty);
  // Undo all the way: back to the text the program had when it was made.
  await page.click('#editor .cm-content');
  for (let i = 0; i < 80; ++i) await ctrl(page, 'KeyZ');
  assert.strictEqual(await editorText(page), 'VUK:\n#FNCT MAIN\n#CLRS\n#TEXT .2 .2 "HELLO" .3\n#DRAW\n#PAUS\n#FEND\n');
  await page.click('#programs button[data-program="HELLO"]');
  await waitFor(page, () => window.vukPage.studio.current === 'HELLO', null, 'HELLO again');
  assert.notStrictEqual(await editorText(page), hello);
  await page.click('#editor .cm-content');
  await ctrl(page, 'KeyZ');
  assert.strictEqual(await editorText(page), hello);
});

test('the editor: duplicate, rename and delete through the zone commands; a refused name says why', async () => {
  const page = ctx.page;
  const zone = (name) => page.evaluate(async (n) => {
    const bytes = await window.vukPage.programText(n);
    return bytes ? new TextDecoder().decode(bytes) : null;
  }, name);
  await page.click('#programs button[data-program="AAEDIT"]');
  await waitFor(page, () => window.vukPage.studio.current === 'AAEDIT', null, 'AAEDIT');
  const text = await editorText(page);
  await answerNext(page, 'AACOPY');
  await page.click('#studio-duplicate');
  await waitFor(page, () => window.vukPage.studio.current === 'AACOPY', null, 'the copy');
  assert.strictEqual(await zone('AACOPY'), text);
  await answerNext(page, 'AAMOVED');
  await page.click('#studio-rename');
  await waitFor(page, () => window.vukPage.studio.current === 'AAMOVED', null, 'the rename');
  let names = await listed(page);
  assert.ok(names.includes('AAMOVED') && !names.includes('AACOPY') && names.includes('AAEDIT'), names.join(' '));
  assert.strictEqual(await zone('AAMOVED'), text);
  await answerNext(page);
  await page.click('#studio-delete');
  await waitFor(page, () => window.vukPage.studio.current !== 'AAMOVED', null, 'the delete');
  names = await listed(page);
  assert.ok(!names.includes('AAMOVED'), names.join(' '));
  // A name the tool refuses: its message, and no program more.
  await answerNext(page, 'FAR TOO LONG');
  await page.click('#studio-new');
  await waitFor(page, () => document.getElementById('studio-note').textContent !== '', null, 'the refusal');
  assert.deepStrictEqual(await listed(page), names);
});

// ---- running them -------------------------------------------------------

async function main() {
  for (const needed of [path.join(webDir, 'vuk.wasm'), path.join(binDir, 'vuk')]) {
    if (!fs.existsSync(needed)) {
      console.log('web tests: ' + needed + ' is missing (make web, make)');
      console.log('0 passed, 1 failed');
      process.exit(1);
    }
  }
  vuk(['import-examples']);
  ctx.busyFile = path.join(work, 'abusy.vuk');
  fs.writeFileSync(ctx.busyFile, fs.readFileSync(path.join(__dirname, 'busy.vuk')));
  ctx.shell = deskCapture('vukmenu', []);
  ctx.hello = deskCapture('vukrun', ['HELLO']);
  const putBusy = (image) => vuk(['put', 'ABUSY', ctx.busyFile], { VUK_RAM: image });
  ctx.busy = deskCapture('vukrun', ['ABUSY'], putBusy);
  ctx.shellWithBusy = deskCapture('vukmenu', [], putBusy);
  ctx.tabFile = path.join(work, 'aatab.vuk');
  fs.writeFileSync(ctx.tabFile, 'VUK:\n#FNCT MAIN\n#WRTE .0 .5\n#PAUS\n#FEND\n');
  ctx.shellWithTab = deskCapture('vukmenu', [], (image) => {
    putBusy(image);
    vuk(['put', 'AATAB', ctx.tabFile], { VUK_RAM: image });
  });
  ctx.spred = deskCapture('vukspred', []);

  const server = await serve(webDir);
  ctx.url = 'http://127.0.0.1:' + server.address().port + '/';
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', args,
    userDataDir: path.join(work, 'profile'),
  });
  ctx.browser = browser;
  // Whatever ends this process ends the browser too.
  process.on('exit', () => {
    try { browser.process().kill('SIGKILL'); } catch (error) { /* already gone */ }
  });
  ctx.page = await browser.newPage();
  ctx.errors = [];
  ctx.page.on('pageerror', (error) => ctx.errors.push(error.message));
  await ctx.page.setViewport({ width: 900, height: 700 });

  let passed = 0;
  let failed = 0;
  for (const { name, body } of tests) {
    try {
      await body();
      ++passed;
      console.log('ok      ' + name);
    } catch (error) {
      ++failed;
      console.log('FAILED  ' + name + '\n        ' + String(error && error.message).split('\n').join('\n        '));
    }
  }
  console.log('first picture ' + Math.round(ctx.readyMs || 0) + ' ms after navigation; page loaded in ' +
    (ctx.loadedMs || 0) + ' ms; slowest answer while busy ' + (ctx.busyAnswerMs || 0) + ' ms');
  console.log('the page with everything ' + (ctx.gzipped || 0) + ' bytes gzipped');
  if (ctx.exported) console.log('exported page ' + ctx.exported.size + ' bytes, ' + ctx.exported.gzipped + ' gzipped');
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log('web tests: ' + (error && error.stack));
  console.log('0 passed, 1 failed');
  process.exit(1);
});
