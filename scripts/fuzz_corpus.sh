#!/usr/bin/env bash
# Seed corpus for the language fuzz targets, extracted afresh so it stays
# true: every examples/*.vuk and every program of docs/language.md (each
# fenced ```vuk block) as a file of its own in OUT.
#   scripts/fuzz_corpus.sh OUT
set -eu
out=$1
cd "$(dirname "$0")/.."
mkdir -p "$out"
for example in examples/*.vuk; do
  cp "$example" "$out/example_$(basename "$example")"
done
awk -v out="$out" '
  /^```vuk[[:space:]]*$/ { n++; file = sprintf("%s/manual_%03d.vuk", out, n); inside = 1; printf "" > file; next }
  inside && /^```/ { close(file); inside = 0; next }
  inside { print > file }
' docs/language.md
