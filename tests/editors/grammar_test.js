// The TextMate grammar editors/vuk.tmLanguage.json, tokenized by
// vscode-textmate with vscode-oniguruma as VS Code does:
//  - its command keywords are exactly the rows of lang/command_list.h;
//  - a table of sample lines gets the scopes intended, token by token;
//  - every program of a corpus (scripts/fuzz_corpus.sh: the examples and the
//    manual's programs) has no non-space text left without a scope of its
//    own, and marks text invalid only in a program that `vuk check` rejects
//    (the examples none at all).
//
//   node grammar_test.js SOURCE_DIR CORPUS_DIR VUK
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const [sourceDir, corpusDir, vuk] = process.argv.slice(2);
if (!sourceDir || !corpusDir || !vuk) {
  console.error('usage: node grammar_test.js SOURCE_DIR CORPUS_DIR VUK');
  process.exit(2);
}
const grammarPath = path.join(sourceDir, 'editors/vuk.tmLanguage.json');

let failures = 0;
function fail(message) {
  failures++;
  console.error('FAIL: ' + message);
}

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) => {
      if (scopeName !== 'source.vuk') return null;
      return vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath);
    },
  });
  return registry.loadGrammar('source.vuk');
}

// Tokens of a whole text, line by line: {line, text, scopes}.
function tokenize(grammar, text) {
  const out = [];
  let stack = vsctm.INITIAL;
  text.split(/\r\n|\r|\n/).forEach((line, index) => {
    const result = grammar.tokenizeLine(line, stack);
    for (const token of result.tokens) {
      out.push({ line: index + 1, text: line.slice(token.startIndex, token.endIndex), scopes: token.scopes });
    }
    stack = result.ruleStack;
  });
  return out;
}

// The innermost scope of a token (the one a theme colours by).
const innermost = (token) => token.scopes[token.scopes.length - 1];

function checkKeywords(grammar) {
  const list = fs.readFileSync(path.join(sourceDir, 'lang/command_list.h'), 'utf8');
  const commands = [...list.matchAll(/^VUK_COMMAND\(([A-Z]{4}),/gm)].map((m) => m[1]);
  if (commands.length < 30) fail(`only ${commands.length} commands read from lang/command_list.h`);
  // Every keyword the grammar's rules name, from their alternations.
  const raw = fs.readFileSync(grammarPath, 'utf8');
  const named = new Set();
  for (const m of raw.matchAll(/\(#\)\(((?:[A-Z]{4}\|?)+)\)/g)) m[1].split('|').forEach((k) => named.add(k));
  for (const k of named) if (!commands.includes(k)) fail(`the grammar knows #${k}, which is not a command`);
  const good = /^(keyword\.control|keyword\.other\.data|support\.function\.command)\.vuk$/;
  for (const k of commands) {
    if (!named.has(k)) fail(`the grammar does not name the command #${k}`);
    const tokens = tokenize(grammar, `#${k}`);
    const keyword = tokens.find((t) => t.text === k);
    if (!keyword || !good.test(innermost(keyword))) {
      fail(`#${k} is not scoped as a command: ${JSON.stringify(tokens)}`);
    }
  }
  const unknown = tokenize(grammar, '#ABCD .1').find((t) => t.text === '#ABCD');
  if (!unknown || !innermost(unknown).startsWith('invalid.illegal')) fail('#ABCD is not marked as an unknown command');
}

// Sample lines: each [text of a token, the innermost scope it must have].
// Several lines (a DATA section) are one text, tokenized together.
const samples = [
  ['VUK:\n#FNCT MAIN', [['VUK:', 'keyword.other.header.vuk'], ['FNCT', 'keyword.control.vuk'], ['MAIN', 'entity.name.function.vuk']]],
  ['#FNCT MAIN\nVUK:', [['V', 'invalid.illegal.character.vuk']]],
  ['#FRUN PLAY', [['#', 'punctuation.definition.keyword.vuk'], ['FRUN', 'keyword.control.vuk'], ['PLAY', 'entity.name.function.call.vuk']]],
  ['#FRUN TOOLONG', [['TOOLONG', 'invalid.illegal.name-too-long.vuk']]],
  ['#IIFF %A=.5&^S.X<.-12', [['IIFF', 'keyword.control.vuk'], ['%', 'punctuation.definition.variable.integer.vuk'],
    ['A', 'variable.other.integer.vuk'], ['=', 'keyword.operator.vuk'], ['.5', 'constant.numeric.integer.vuk'],
    ['&', 'keyword.operator.vuk'], ['S', 'variable.other.sprite.vuk'], ['.', 'punctuation.accessor.vuk'],
    ['X', 'variable.other.property.vuk'], ['<', 'keyword.operator.vuk'], ['.-12', 'constant.numeric.integer.vuk']]],
  ['$T="Score "+%S', [['T', 'variable.other.string.vuk'], ['"', 'punctuation.definition.string.begin.vuk'],
    ['Score ', 'string.quoted.double.vuk'], ['+', 'keyword.operator.vuk'], ['S', 'variable.other.integer.vuk']]],
  ['#TEXT .2 .1 "50%" .3', [['TEXT', 'support.function.command.vuk'], ['50', 'string.quoted.double.vuk'],
    ['%', 'invalid.deprecated.sigil-in-string.vuk'], ['.3', 'constant.numeric.integer.vuk']]],
  ['#TEXT .0 .0 "OPEN', [['OPEN', 'string.quoted.double.vuk']]],
  ['@T(.2+%I)=@T(.1)|.7', [['@', 'punctuation.definition.variable.array.vuk'], ['T', 'variable.other.array.vuk'],
    ['(', 'punctuation.section.parens.vuk'], ['|', 'keyword.operator.vuk']]],
  ['#ARRY @BOARD .100', [['ARRY', 'support.function.command.vuk'], ['BOARD', 'variable.other.array.vuk'], ['.100', 'constant.numeric.integer.vuk']]],
  ['#SPRT ^SHIP [SHIP', [['SPRT', 'support.function.command.vuk'], ['SHIP', 'variable.other.sprite.vuk'],
    ['[', 'punctuation.definition.variable.bitmap.vuk'], ['SHIP', 'variable.other.bitmap.vuk']]],
  ['^S.BMP=[DOT', [['BMP', 'variable.other.property.vuk'], ['DOT', 'variable.other.bitmap.vuk']]],
  ['%SCORE6=.1', [['SCORE6', 'invalid.illegal.name-too-long.vuk']]],
  ['%a=.1', [['a', 'invalid.illegal.character.vuk']]],
  ['#WAIT  .40', [['  ', 'invalid.illegal.whitespace.vuk']]],
  [' #DRAW', [[' ', 'invalid.illegal.whitespace.vuk'], ['DRAW', 'support.function.command.vuk']]],
  ['#DATA\n#BITM [SHIP 8\n183C3C7EFFDB8100\n\n#BITM [BIG 6\n3c\n#DEND\n#DRAW', [
    ['DATA', 'keyword.other.data.vuk'], ['BITM', 'keyword.other.data.vuk'], ['SHIP', 'entity.name.type.bitmap.vuk'],
    ['8', 'constant.numeric.size.vuk'], ['183C3C7EFFDB8100', 'constant.other.bitmap-plane.vuk'],
    ['6', 'constant.numeric.size.vuk'], ['3c', 'invalid.illegal.data.vuk'],
    ['DEND', 'keyword.other.data.vuk'], ['DRAW', 'support.function.command.vuk']]],
  ['#DATA\n#TEXT .1 .1 "X" .3\n#DEND', [['#TEXT', 'invalid.illegal.data.vuk']]],
];

function checkSamples(grammar) {
  for (const [text, expected] of samples) {
    const tokens = tokenize(grammar, text);
    let from = 0;
    for (const [tokenText, scope] of expected) {
      // Tokens in order: each expected one after the one before it.
      const at = tokens.findIndex((t, i) => i >= from && t.text === tokenText);
      if (at < 0) {
        fail(`${JSON.stringify(text)}: no token ${JSON.stringify(tokenText)} in ${JSON.stringify(tokens.map((t) => t.text))}`);
        break;
      }
      if (innermost(tokens[at]) !== scope) {
        fail(`${JSON.stringify(text)}: ${JSON.stringify(tokenText)} is ${innermost(tokens[at])}, not ${scope}`);
      }
      from = at + 1;
    }
  }
}

function checkCorpus(grammar) {
  const files = fs.readdirSync(corpusDir).filter((f) => f.endsWith('.vuk')).sort();
  if (!files.some((f) => f.startsWith('example_')) || !files.some((f) => f.startsWith('manual_'))) {
    fail(`the corpus ${corpusDir} lacks examples or the manual's programs`);
  }
  let tokensSeen = 0;
  for (const file of files) {
    const full = path.join(corpusDir, file);
    const tokens = tokenize(grammar, fs.readFileSync(full, 'latin1'));
    tokensSeen += tokens.length;
    for (const t of tokens) {
      if (t.scopes.length === 1 && t.text.trim() !== '') {
        fail(`${file}:${t.line}: ${JSON.stringify(t.text)} has no scope of its own`);
      }
    }
    const invalid = tokens.filter((t) => t.scopes.some((s) => s.startsWith('invalid.')));
    if (invalid.length === 0) continue;
    let checkFails = false;
    try {
      execFileSync(vuk, ['check', full], { stdio: 'ignore' });
    } catch (e) {
      checkFails = e.status === 1;
    }
    if (file.startsWith('example_') || !checkFails) {
      const t = invalid[0];
      fail(`${file}:${t.line}: ${JSON.stringify(t.text)} marked ${innermost(t)} in a program vuk check passes`);
    }
  }
  console.log(`${files.length} programs, ${tokensSeen} tokens`);
}

loadGrammar()
  .then((grammar) => {
    checkKeywords(grammar);
    checkSamples(grammar);
    checkCorpus(grammar);
    if (failures) {
      console.error(`${failures} failures`);
      process.exit(1);
    }
    console.log('grammar: fine');
  })
  .catch((e) => {
    console.error(e);
    process.exit(1);
  });
