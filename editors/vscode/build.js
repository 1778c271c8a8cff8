// Builds vuk.vsix offline: the grammar and the licence copied in, the
// client bundled with its library by esbuild (nothing is fetched when the
// extension runs), then packed by vsce.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const here = __dirname;
const out = process.argv[2] || path.join(here, 'vuk.vsix');
fs.mkdirSync(path.join(here, 'syntaxes'), { recursive: true });
fs.copyFileSync(path.join(here, '../vuk.tmLanguage.json'), path.join(here, 'syntaxes/vuk.tmLanguage.json'));
fs.copyFileSync(path.join(here, '../../LICENSE'), path.join(here, 'LICENSE'));
require('esbuild').buildSync({
  entryPoints: [path.join(here, 'src/extension.js')],
  bundle: true,
  outfile: path.join(here, 'dist/extension.js'),
  external: ['vscode'],
  format: 'cjs',
  platform: 'node',
  target: 'node18',
  minify: true,
});
const vsce = path.join(here, 'node_modules/@vscode/vsce/vsce');
execFileSync(process.execPath, [vsce, 'package', '--no-dependencies', '--allow-missing-repository', '--out', out],
  { cwd: here, stdio: 'inherit' });
