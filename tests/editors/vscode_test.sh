#!/bin/sh
# The VS Code extension packed offline and looked into (vscode_test.js).
# Without Node, unzip or the extension's npm packages (`npm ci` in
# editors/vscode, as CI does) it skips with status 77.
#   tests/editors/vscode_test.sh SOURCE_DIR
set -eu
source_dir=$1
for tool in node unzip; do
  command -v $tool >/dev/null 2>&1 || { echo "[  SKIPPED ] no $tool"; exit 77; }
done
if [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  echo "[  SKIPPED ] Node $(node -v) is older than 20, which vsce needs"
  exit 77
fi
if [ ! -d "$source_dir/editors/vscode/node_modules/@vscode/vsce" ]; then
  echo "[  SKIPPED ] no vsce in editors/vscode (cd editors/vscode && npm ci)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
node "$source_dir/tests/editors/vscode_test.js" "$source_dir" "$scratch"
