#!/usr/bin/env bash
# The interpreter side by side with Lua 5.4: each bench/NAME.vuk run
# headless by vukrun against bench/NAME.lua run by lua5.4, which does the
# same work with the same 16-bit wrap, in pairs (the order swapped from one
# pair to the next), and the start of a trivial program against
# `lua5.4 -e ''`. Prints the median ratio of each, vukrun's wall time over
# Lua's: below 1 means vukrun is faster.
#
#   scripts/bench_lua.sh BUILD [PAIRS] [NAME...]   (make bench-lua; PAIRS default 11)
#
# With names, only those pairs (and not the start) are measured.
# VUK_INTERP is passed on, so VUK_INTERP=bytes measures the byte loop.
set -eu
build=${1:-build}
pairs=${2:-11}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)
lua=$(command -v lua5.4 || true)
if [ -z "$lua" ]; then
  echo "bench-lua: lua5.4 is not installed (apt-get install lua5.4); nothing measured"
  exit 0
fi
vuk="$build/bin/vuk"
vukrun="$build/bin/vukrun"
[ -x "$vuk" ] && [ -x "$vukrun" ] || { echo "bench-lua: build $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VUK_RAM="$work/ram.img" VUK_DISPLAY=none VUK_TIMEOUT_MS=100000000
unset VUK_KEYS VUK_SCREEN_TEXT VUK_SCREEN_PNG VUK_FRAMES VUK_GIF VUK_RESUME
# The pairs: label, the file name under bench/, and the result both must
# compute (slot 0 of the save zone; what the Lua program prints).
table=(
  "loop loop 2"
  "arrays particles 948"
  "cond cond 9632"
  "calls calls 9024"
  "sieve sieve 1007"
  "sort sort 29696"
  "sprites sprites 4193"
  "text text 30544"
  "mix mix 24046"
)
printf 'VUK:\n#FNCT MAIN\n#FEND\n' | "$vuk" put EMPTY - >/dev/null

wanted() {
  local name=$1 w
  [ ${#chosen[@]} -eq 0 ] && return 0
  for w in "${chosen[@]}"; do [ "$w" = "$name" ] && return 0; done
  return 1
}
chosen=("$@")

# Every pair must compute what it should before it is timed.
for row in "${table[@]}"; do
  read -r label file expected <<<"$row"
  wanted "$label" || continue
  zone=$(echo "$file" | tr '[:lower:]' '[:upper:]' | cut -c1-8)
  "$vuk" put "$zone" "$root/bench/$file.vuk" >/dev/null
  "$vukrun" "$zone" </dev/null >/dev/null
  slot=$("$vuk" slots "$zone" | head -1)
  [ "$slot" = "0 $expected" ] ||
    { echo "bench-lua: $file.vuk left slot 0 as '$slot', not $expected" >&2; exit 1; }
  printed=$("$lua" "$root/bench/$file.lua")
  [ "$printed" = "$expected" ] ||
    { echo "bench-lua: $file.lua printed $printed, not $expected" >&2; exit 1; }
done

# Wall time of one command in nanoseconds.
wall() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

vuk_zone=""
lua_file=""
vuk_program() { "$vukrun" "$vuk_zone" </dev/null; }
lua_program() { "$lua" "$lua_file"; }
vuk_start() { "$vukrun" EMPTY; }
lua_start() { "$lua" -e ''; }

# measure NAME VUK-FUNCTION LUA-FUNCTION: prints the medians and the ratio.
measure() {
  local name=$1 vuk_command=$2 lua_command=$3 i v l
  : >"$work/vuk" && : >"$work/lua" && : >"$work/ratio"
  for ((i = 0; i < pairs; ++i)); do
    if ((i % 2 == 0)); then
      v=$(wall $vuk_command)
      l=$(wall $lua_command)
    else
      l=$(wall $lua_command)
      v=$(wall $vuk_command)
    fi
    echo "$v" >>"$work/vuk"
    echo "$l" >>"$work/lua"
    awk -v v="$v" -v l="$l" 'BEGIN { printf "%.4f\n", v / l }' >>"$work/ratio"
  done
  printf '%-8s vukrun %8.1f ms   lua5.4 %8.1f ms   median ratio of %d pairs: %.2f\n' "$name" \
    "$(median <"$work/vuk" | awk '{ print $1 / 1e6 }')" \
    "$(median <"$work/lua" | awk '{ print $1 / 1e6 }')" "$pairs" "$(median <"$work/ratio")"
}

echo "bench-lua: ${VUK_INTERP:-decoded}, $(nproc) processors, $(uname -m)"
for row in "${table[@]}"; do
  read -r label file expected <<<"$row"
  wanted "$label" || continue
  vuk_zone=$(echo "$file" | tr '[:lower:]' '[:upper:]' | cut -c1-8)
  lua_file="$root/bench/$file.lua"
  measure "$label" vuk_program lua_program
done
if [ ${#chosen[@]} -eq 0 ]; then measure start vuk_start lua_start; fi
