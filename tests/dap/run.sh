#!/bin/sh
# ctest's entry for the adapter's tests: the harness from npm (pinned by
# package-lock.json), then the tests against BUILD's vuk. Without npm or
# the registry, 77: skipped.
set -eu
cd "$(dirname "$0")"
if [ ! -d node_modules/@vscode/debugadapter-testsupport ]; then
  npm ci --no-audit --no-fund >/dev/null 2>&1 || { echo "dap tests: npm ci failed; skipped"; exit 77; }
fi
exec node dap_test.js "$1"
