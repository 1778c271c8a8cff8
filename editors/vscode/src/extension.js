// The VUK extension: starts `vuk lsp` for VUK files and hands it the
// documents; the colours come from the grammar in syntaxes/.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('vuk').get('server.path') || 'vuk';
  const server = { command, args: ['lsp'] };
  client = new LanguageClient('vuk', 'VUK', { run: server, debug: server }, {
    documentSelector: [{ language: 'vuk' }],
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
