#!/usr/bin/env bash
# Run every libFuzzer target of a fuzz build for a bounded time each.
#   scripts/fuzz.sh BUILD [SECONDS]
# The language targets (tokenizer, interpreter, the decoded form against the
# byte loop) start from the seed corpus that scripts/fuzz_corpus.sh extracts
# (the examples and every program of the language manual) plus
# tests/fuzz/corpus/NAME, and use the keyword dictionary tests/fuzz/vuk.dict;
# the zone store's target starts empty.
# Every other target starts from its tests/fuzz/corpus/NAME alone (PNG files
# and sheet labels for bitm_from_png).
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
  options=()
  case "$name" in
    fuzz_tokenizer|fuzz_interp|fuzz_static_check)
      scripts/fuzz_corpus.sh "$work"
      options+=(-dict=tests/fuzz/vuk.dict)
      ;;
    fuzz_decoded)
      # Its first byte chooses: even, the rest is the program as it is.
      seeds=$(mktemp -d)
      scripts/fuzz_corpus.sh "$seeds"
      for seed in "$seeds"/*; do
        { printf '\0'; cat "$seed"; } > "$work/seed-$(basename "$seed")"
      done
      rm -rf "$seeds"
      options+=(-dict=tests/fuzz/vuk.dict)
      ;;
  esac
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "${options[@]}" "$work"
  rm -rf "$work"
  ran=1
done
[ $ran = 1 ] || echo "fuzz: no targets"
