// The VS Code extension of editors/vscode packed offline into a .vsix
// (build.js: esbuild and vsce), then the package looked into: the manifest's
// language and grammar, the files it names, and the bundled client, which
// must need nothing at run time but VS Code itself and Node's own modules.
//   node vscode_test.js SOURCE_DIR SCRATCH_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const Module = require('module');
const { execFileSync } = require('child_process');

const [sourceDir, scratch] = process.argv.slice(2);
const here = path.join(sourceDir, 'editors/vscode');
const vsix = path.join(scratch, 'vuk.vsix');
execFileSync(process.execPath, [path.join(here, 'build.js'), vsix], { stdio: 'inherit' });
const unpacked = path.join(scratch, 'unpacked');
execFileSync('unzip', ['-q', '-o', vsix, '-d', unpacked]);
const ext = path.join(unpacked, 'extension');

let failures = 0;
const fail = (m) => { failures++; console.error('FAIL: ' + m); };

const manifest = JSON.parse(fs.readFileSync(path.join(ext, 'package.json'), 'utf8'));
const language = (manifest.contributes.languages || []).find((l) => l.id === 'vuk');
if (!language) fail('no language vuk contributed');
else {
  if (!language.extensions.includes('.vuk')) fail('.vuk is not the language\'s extension');
  const firstLine = new RegExp(language.firstLine);
  if (!firstLine.test('VUK:') || firstLine.test('VUK: no') || firstLine.test('#FNCT MAIN')) fail(`firstLine ${language.firstLine} is wrong`);
  if (!fs.existsSync(path.join(ext, language.configuration))) fail('the language configuration is not packed');
  else JSON.parse(fs.readFileSync(path.join(ext, language.configuration), 'utf8'));
}
const grammar = (manifest.contributes.grammars || []).find((g) => g.language === 'vuk');
if (!grammar || grammar.scopeName !== 'source.vuk') fail('no grammar source.vuk for vuk');
else if (fs.readFileSync(path.join(ext, grammar.path), 'utf8') !== fs.readFileSync(path.join(sourceDir, 'editors/vuk.tmLanguage.json'), 'utf8')) {
  fail('the packed grammar is not editors/vuk.tmLanguage.json');
}
for (const name of fs.readdirSync(ext)) {
  if (['src', 'node_modules', 'build.js'].includes(name)) fail(`${name} is packed`);
}

// Load the bundle with a stand-in for the vscode module, noting every
// other module it asks for.
const asked = [];
const mainPath = path.join(ext, manifest.main);
const standIn = new Proxy(function () {}, { get: (t, k) => (k === Symbol.toPrimitive ? () => '' : standIn), apply: () => standIn, construct: () => standIn });
const load = Module._load;
Module._load = function (request, ...rest) {
  if (request === 'vscode') return standIn;
  if (request !== mainPath) asked.push(request);
  return load.call(this, request, ...rest);
};
const main = require(mainPath);
Module._load = load;
if (typeof main.activate !== 'function' || typeof main.deactivate !== 'function') fail('the bundle exports no activate and deactivate');
const builtins = new Set(Module.builtinModules.flatMap((m) => [m, 'node:' + m]));
for (const request of asked) if (!builtins.has(request)) fail(`the bundle needs ${request} at run time`);
if (!fs.readFileSync(mainPath, 'utf8').includes('"lsp"')) fail('the bundle does not start vuk lsp');

if (failures) process.exit(1);
console.log(`vscode extension: ${vsix} fine`);
