#!/usr/bin/env bash
# The npm packages of the editors' tests, pinned by their lockfiles: the
# TextMate grammar's tokenizer (tests/editors) and the VS Code extension's
# bundler and packer (editors/vscode, which needs Node 20 or later). Each is
# installed once (`npm ci`); without npm, or with an older Node, the tests
# that need them say so and are counted as skipped.
set -eu
cd "$(dirname "$0")/.."
command -v npm >/dev/null 2>&1 || exit 0
install() {
  [ -d "$1/node_modules" ] && return 0
  echo "editor-packages: npm ci in $1"
  (cd "$1" && npm ci --no-audit --no-fund >/dev/null) || echo "editor-packages: npm ci in $1 failed; its tests are skipped" >&2
}
install tests/editors
major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$major" -ge 20 ]; then
  install editors/vscode
else
  echo "editor-packages: Node $major is older than 20, which the VS Code extension's packer needs: its test is skipped"
fi
