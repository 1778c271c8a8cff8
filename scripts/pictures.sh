#!/usr/bin/env bash
# The pictures of the README and the desktop icon, made from the real
# programs run headless, so they always show what the programs do:
#
#   docs/pictures/shell.png      the shell with the examples, scale 4
#   docs/pictures/game.gif       six seconds of examples/game.vuk, played by
#                                examples/game.keys (the GIF at scale 4)
#   data/icons/vuk-128.png       the shell's picture on a square, and the
#   data/icons/vuk-256.png       same at scale 2 (the desktop icon)
#
#   scripts/pictures.sh [BUILD]          make them again (BUILD: build)
#   scripts/pictures.sh --check [BUILD]  make them in a scratch folder and
#                                        fail unless they match those checked in
#
# Needs netpbm (pngtopnm, pamenlarge, pnmpad, pnmtopng). Headless runs use the
# virtual clock, so the pictures are the same on every machine.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
build=${1:-build}
bin=$build/bin

for tool in pngtopnm pamenlarge pnmpad pnmtopng pgmmake; do
  if ! command -v "$tool" >/dev/null; then
    echo "pictures: $tool is missing (apt-get install netpbm)" >&2
    exit 1
  fi
done
for program in vuk vukmenu vukrun; do
  if [ ! -x "$bin/$program" ]; then
    echo "pictures: $bin/$program is missing; build first (make)" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ "$check" = 1 ]; then out=$scratch/out; else out=.; fi
mkdir -p "$out/docs/pictures" "$out/data/icons"

# A clean environment: only what the runs need, headless, on a fresh image.
run() {
  env -i PATH="$PATH" HOME="$scratch" VUK_DISPLAY=none VUK_RAM="$scratch/ram.img" "$@"
}
run "$bin/vuk" import-examples >/dev/null

# The shell: two steps down the list, so the bar is seen on a program.
printf 'wait 1500\ntap DOWN\nwait 300\ntap DOWN\nwait 500\ntap ESC\n' >"$scratch/shell.keys"
run VUK_KEYS="$scratch/shell.keys" VUK_SCREEN_PNG="$scratch/shell.png" "$bin/vukmenu"

# The game: its recorded play, cut after six virtual seconds (the time limit
# ends the run with status 3 once the recording is written).
status=0
run VUK_KEYS=examples/game.keys VUK_GIF="$out/docs/pictures/game.gif" VUK_TIMEOUT_MS=6000 \
  "$bin/vukrun" GAME 2>/dev/null || status=$?
if [ "$status" -ne 3 ]; then
  echo "pictures: the game ended with status $status, not at the time limit" >&2
  exit 1
fi

pngtopnm "$scratch/shell.png" | pamenlarge 4 | pnmtopng -compression 9 \
  >"$out/docs/pictures/shell.png" 2>/dev/null

# The icon: the shell's picture across the middle of a transparent square.
for scale in 1 2; do
  size=$((128 * scale))
  pgmmake 1 "$size" $((64 * scale)) | pnmpad -black -top $((32 * scale)) \
    -bottom $((32 * scale)) >"$scratch/alpha.pgm"
  pngtopnm "$scratch/shell.png" | pamenlarge "$scale" |
    pnmpad -black -top $((32 * scale)) -bottom $((32 * scale)) |
    pnmtopng -compression 9 -alpha="$scratch/alpha.pgm" \
      >"$out/data/icons/vuk-$size.png" 2>/dev/null
done

if [ "$check" = 0 ]; then
  echo "pictures: made docs/pictures/shell.png, docs/pictures/game.gif," \
    "data/icons/vuk-128.png and data/icons/vuk-256.png"
  exit 0
fi

# Pixels for the PNGs (the encoder's bytes may differ between versions of
# netpbm), bytes for the GIF (our own recorder writes it).
failed=0
for picture in docs/pictures/shell.png data/icons/vuk-128.png data/icons/vuk-256.png; do
  if ! cmp -s <(pngtopnm "$picture" 2>/dev/null) <(pngtopnm "$out/$picture" 2>/dev/null) ||
    ! cmp -s <(pngtopnm -alpha "$picture" 2>/dev/null) <(pngtopnm -alpha "$out/$picture" 2>/dev/null); then
    echo "pictures: $picture is not what the programs show now (scripts/pictures.sh)" >&2
    failed=1
  fi
done
if ! cmp -s docs/pictures/game.gif "$out/docs/pictures/game.gif"; then
  echo "pictures: docs/pictures/game.gif is not what the game shows now (scripts/pictures.sh)" >&2
  failed=1
fi
[ "$failed" = 0 ] && echo "pictures: all four match the programs"
exit "$failed"
