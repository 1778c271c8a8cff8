#!/usr/bin/env bash
# Run every libFuzzer target of a fuzz build for a bounded time each.
set -eu
build=$1
seconds=${2:-60}
shopt -s nullglob
ran=0
for target in "$build"/bin/fuzz_*; do
  name=$(basename "$target")
  corpus="tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp "$corpus"/* "$work"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$work"
  rm -rf "$work"
  ran=1
done
[ $ran = 1 ] || echo "fuzz: no targets"
