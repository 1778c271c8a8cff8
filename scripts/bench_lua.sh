#!/usr/bin/env bash
# The interpreter side by side with Lua 5.4: bench/loop.vuk (a counting
# loop) and bench/particles.vuk (arrays moved as a game moves its things)
# run headless by vukrun against bench/loop.lua and bench/particles.lua run
# by lua5.4, in pairs (the order swapped from one pair to the next), and the
# start of a trivial program against `lua5.4 -e ''`. Prints the median ratio of each, vukrun's wall time over
# Lua's: below 1 means vukrun is faster.
#
#   scripts/bench_lua.sh BUILD [PAIRS]      (make bench-lua; PAIRS default 11)
#
# VUK_INTERP is passed on, so VUK_INTERP=bytes measures the byte loop.
set -eu
build=${1:-build}
pairs=${2:-11}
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
"$vuk" put LOOP "$root/bench/loop.vuk" >/dev/null
"$vuk" put PARTICLE "$root/bench/particles.vuk" >/dev/null
printf 'VUK:\n#FNCT MAIN\n#FEND\n' | "$vuk" put EMPTY - >/dev/null

# Both loops must compute what they should before they are timed.
"$vukrun" LOOP
slot=$("$vuk" get '~LOOP' - --raw | od -An -tu1 -N3 | tr -s ' ')
[ "$slot" = " 0 0 2" ] || { echo "bench-lua: loop.vuk left slot 0 as$slot, not 2" >&2; exit 1; }
[ "$("$lua" "$root/bench/loop.lua")" = 2 ] || { echo "bench-lua: loop.lua did not print 2" >&2; exit 1; }
"$vukrun" PARTICLE
slot=$("$vuk" slots PARTICLE | head -1)
[ "$slot" = "0 948" ] || { echo "bench-lua: particles.vuk left slot 0 as $slot, not 948" >&2; exit 1; }
[ "$("$lua" "$root/bench/particles.lua")" = 948 ] ||
  { echo "bench-lua: particles.lua did not print 948" >&2; exit 1; }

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

vuk_loop() { "$vukrun" LOOP; }
lua_loop() { "$lua" "$root/bench/loop.lua"; }
vuk_particles() { "$vukrun" PARTICLE; }
lua_particles() { "$lua" "$root/bench/particles.lua"; }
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
measure loop vuk_loop lua_loop
measure arrays vuk_particles lua_particles
measure start vuk_start lua_start
