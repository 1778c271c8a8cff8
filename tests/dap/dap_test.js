// vuk debug --dap driven by @vscode/debugadapter-testsupport, the harness
// editors' adapters are tested with: node dap_test.js BUILD
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const build = path.resolve(process.argv[2] || 'build');
const here = __dirname;

// Three calls of ADD from a loop (the same program as the command line's
// tests).
const calls = [
  '#FNCT MAIN', '%S=.0', '%I=.0', '#ARRY @A .3', '$T="hi"', '^B.X=.7', '#FRUN LOOP',
  '#WRTE .1 %S', '#FEND', '', '#FNCT LOOP', '#FRUN ADD', '#IIFF %I<.3', '#FGOB', '#FEND', '',
  '#FNCT ADD', '%I=%I+.1', '%S=%S+%I*.10', '@A(.1)=%S', '#DRAW', '#FEND', '',
].join('\n');

function session(t, name, text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vuk-dap-'));
  const file = path.join(dir, name);
  fs.writeFileSync(file, text);
  const env = Object.assign({}, process.env, {
    VUK_BIN: path.join(build, 'bin'),
    VUK_RAM: path.join(dir, 'ram.img'),
    VUK_TIMEOUT_MS: '86400000',
  });
  const dc = new DebugClient('/bin/sh', path.join(here, 'dap.sh'), 'vuk', { env });
  // The harness waits 5 s for an answer by default: too little for a
  // machine busy with every other test.
  dc.defaultTimeout = 60000;
  t.after(async () => {
    // The adapter writes the image back as it ends: the folder goes after.
    const adapter = dc._adapterProcess;
    const ended = new Promise((done) => {
      if (!adapter || adapter.exitCode !== null || adapter.signalCode !== null) done();
      else adapter.on('exit', done);
    });
    await dc.stop();
    await ended;
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return { dc, file, dir };
}

async function top(dc) {
  const trace = await dc.stackTraceRequest({ threadId: 1 });
  return trace.body.stackFrames;
}

async function integers(dc) {
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const ints = scopes.body.scopes.find((s) => s.name === 'Integers');
  const vars = await dc.variablesRequest({ variablesReference: ints.variablesReference });
  return Object.fromEntries(vars.body.variables.map((v) => [v.name, v.value]));
}

async function value(dc, expression) {
  const answer = await dc.evaluateRequest({ expression, context: 'watch' });
  return answer.body.result;
}

test('a breakpoint, the FRUN chain, variables, stepping and stepping back', async (t) => {
  const { dc, file } = session(t, 'calls.vuk', calls);
  await dc.start();
  const caps = await dc.initializeRequest({ adapterID: 'vuk' });
  assert.ok(caps.body.supportsStepBack);
  await dc.hitBreakpoint({ program: file }, { path: file, line: 18 });
  const frames = await top(dc);
  assert.deepStrictEqual(frames.map((f) => [f.name, f.line]), [['ADD', 18], ['LOOP', 12], ['MAIN', 7]]);
  assert.strictEqual(frames[0].source.path, fs.realpathSync(file));
  assert.strictEqual((await integers(dc))['%I'], '0');
  assert.strictEqual(await value(dc, '%S*.2+.1'), '1');

  // The whole sprite and array, part by part.
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const sprites = scopes.body.scopes.find((s) => s.name === 'Sprites');
  const list = await dc.variablesRequest({ variablesReference: sprites.variablesReference });
  const ball = list.body.variables.find((v) => v.name === '^B');
  const fields = await dc.variablesRequest({ variablesReference: ball.variablesReference });
  assert.strictEqual(fields.body.variables.find((v) => v.name === '^B.X').value, '7');
  assert.strictEqual(await value(dc, '$T'), '"hi"');

  await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertStoppedLocation('breakpoint', { line: 18 })]);
  assert.strictEqual((await integers(dc))['%I'], '1');
  assert.strictEqual(await value(dc, '@A'), '{0, 10, 0}');

  // A step, then a step back: the statement before, with the values before.
  await Promise.all([dc.nextRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { line: 19 })]);
  assert.strictEqual((await integers(dc))['%I'], '2');
  await Promise.all([dc.stepBackRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { line: 18 })]);
  assert.strictEqual((await integers(dc))['%I'], '1');
  // Back to the breakpoint before.
  await Promise.all([dc.reverseContinueRequest({ threadId: 1 }), dc.assertStoppedLocation('breakpoint', { line: 18 })]);
  assert.strictEqual((await integers(dc))['%I'], '0');

  // A change from the editor is the program's from here on.
  const set = await dc.setVariableRequest({ variablesReference: 1, name: '%S', value: '5' });
  assert.strictEqual(set.body.value, '5');
  await Promise.all([dc.stepInRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { line: 19 })]);
  await Promise.all([dc.stepOutRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { line: 22 })]);
  assert.strictEqual(await value(dc, '%S'), '60');

  await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [] });
  await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('terminated')]);
});

test('conditions, hit counts and function breakpoints', async (t) => {
  const { dc, file } = session(t, 'calls.vuk', calls);
  await dc.start();
  await dc.initializeRequest({ adapterID: 'vuk' });
  const launched = dc.launch({ program: file });
  await dc.waitForEvent('initialized');
  const set = await dc.setBreakpointsRequest({
    source: { path: file },
    breakpoints: [{ line: 19, condition: '%I=.2' }, { line: 10 }, { line: 20, hitCondition: 'x' }],
  });
  assert.deepStrictEqual(set.body.breakpoints.map((b) => b.verified), [true, false, false]);
  assert.match(set.body.breakpoints[1].message, /line 10 has no statement/);
  assert.match(set.body.breakpoints[2].message, /a hit count is/);
  const fn = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'ADD', hitCondition: '3' }, { name: 'NOPE' }] });
  assert.strictEqual(fn.body.breakpoints[0].line, 18);
  assert.match(fn.body.breakpoints[1].message, /no function NOPE/);
  await dc.configurationDoneRequest();
  await launched;
  await dc.assertStoppedLocation('breakpoint', { line: 19 });
  assert.strictEqual((await integers(dc))['%I'], '2');
  await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertStoppedLocation('breakpoint', { line: 18 })]);
  assert.strictEqual((await integers(dc))['%I'], '2');
});

test('an error report is a stop with its message and line; the console comes as output', async (t) => {
  const { dc, file } = session(t, 'divide.vuk', '#FNCT MAIN\n%A=.5\n%B=.0\n%C=%A/%B\n#FEND\n');
  await dc.start();
  await dc.initializeRequest({ adapterID: 'vuk' });
  const stopped = dc.waitForEvent('stopped');
  const output = dc.assertOutput('stdout', '%C=%A/%B\n');
  await dc.launch({ program: file });
  await dc.configurationSequence();
  const event = await stopped;
  assert.strictEqual(event.body.reason, 'exception');
  assert.match(event.body.text, /Division by zero!/);
  assert.match(event.body.description, /line 4/);
  assert.strictEqual((await top(dc))[0].line, 4);
  assert.strictEqual(await value(dc, '%A'), '5');
  await output;
  const exited = dc.waitForEvent('exited');
  await dc.continueRequest({ threadId: 1 });
  assert.strictEqual((await exited).body.exitCode, 0);
});

test('bad requests get one answer each and change nothing', async (t) => {
  const { dc, file } = session(t, 'calls.vuk', calls);
  await dc.start();
  await dc.initializeRequest({ adapterID: 'vuk' });
  await dc.hitBreakpoint({ program: file }, { path: file, line: 19 });
  await assert.rejects(dc.evaluateRequest({ expression: '%Q' }), /the program has no %Q/);
  await assert.rejects(dc.evaluateRequest({ expression: '.1/.0' }), /division by zero/);
  await assert.rejects(dc.setVariableRequest({ variablesReference: 1, name: '%S', value: '.1/.0' }), /division by zero/);
  await assert.rejects(dc.variablesRequest({ variablesReference: 999 }), /no such variables reference/);
  await assert.rejects(dc.customRequest('frobnicate'), /does not know the request frobnicate/);
  // Not a request at all: answered, dropped, and the session goes on.
  const raw = 'Content-Length: 6\r\n\r\n{oops}';
  dc._adapterProcess.stdin.write(raw);
  assert.strictEqual(await value(dc, '%S'), '0');
  assert.strictEqual(await value(dc, '%I'), '1');
  assert.strictEqual(await value(dc, '@A'), '{0, 0, 0}');
});

test('pause stops a running program', async (t) => {
  const { dc, file } = session(t, 'spin.vuk', '#FNCT MAIN\n#FRUN SPIN\n#FEND\n#FNCT SPIN\n%I=%I+.1\n#FGOB\n#FEND\n');
  await dc.start();
  await dc.initializeRequest({ adapterID: 'vuk' });
  await dc.launch({ program: file });
  await dc.configurationSequence();
  await new Promise((done) => setTimeout(done, 200));
  await Promise.all([dc.pauseRequest({ threadId: 1 }), dc.waitForEvent('stopped')]);
  const frames = await top(dc);
  assert.strictEqual(frames[0].name, 'SPIN');
});
