#!/bin/sh
# The TextMate grammar test (grammar_test.js) on the examples and the
# manual's programs, as ctest runs it. Without Node or the test's npm
# packages (`npm ci` in tests/editors, as CI does) it skips with status 77.
#   tests/editors/grammar_test.sh SOURCE_DIR VUK
set -eu
source_dir=$1
vuk=$2
here=$source_dir/tests/editors
if ! command -v node >/dev/null 2>&1; then
  echo "[  SKIPPED ] no node (apt-get install nodejs npm)"
  exit 77
fi
if [ ! -d "$here/node_modules/vscode-textmate" ] || [ ! -d "$here/node_modules/vscode-oniguruma" ]; then
  echo "[  SKIPPED ] no vscode-textmate in tests/editors (cd tests/editors && npm ci)"
  exit 77
fi
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$source_dir/scripts/fuzz_corpus.sh" "$corpus"
node "$here/grammar_test.js" "$source_dir" "$corpus" "$vuk"
