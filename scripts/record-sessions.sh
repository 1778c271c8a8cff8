#!/bin/bash
# Records a played session of each example: the example runs in the window
# on a virtual X server of its own, xdotool presses its keys (key down, a
# hold, key up, as a keyboard does) in real time as NAME.keys says, with
# taps held for a random 15 to 200 ms, and the run is recorded with its
# image into examples/NAME.session.vukrec. Then `vuk test --update` writes
# the expectations beside each recording from its replay.
#
#   scripts/record-sessions.sh [BUILD_BIN] [NAME...]
#
# BUILD_BIN is the folder of the built programs (build/bin); without NAMEs,
# every example that has a key script. Needs Xvfb and xdotool.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
shift || true
cd "$root"
examples=examples
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for keys in "$examples"/*.keys; do
    name=$(basename "$keys" .keys)
    case $name in *.*) continue ;; esac
    names+=("$name")
  done
fi
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "record-sessions: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

# The PC key xdotool presses for a key script's KEY.
pc_key() {
  case ${1^^} in
    EXE) echo Return ;; BREAK) echo Pause ;; ESC) echo Escape ;;
    UP) echo Up ;; DOWN) echo Down ;; LEFT) echo Left ;; RIGHT) echo Right ;;
    F[1-6]) echo "${1^^}" ;;
    1,6) echo 1 ;; 1,5) echo 2 ;; 1,4) echo 3 ;; 1,3) echo 4 ;; 2,2) echo 0 ;;
    4,6) echo u ;; 2,6) echo 7 ;;
    *) echo "record-sessions: no PC key for $1" >&2; return 1 ;;
  esac
}

hold_ms() { echo $((15 + RANDOM % 186)); }

sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

# Presses the keys of a key script on the window in real time.
play() {
  local key
  while read -r word a b; do
    case $word in
      ''|'#'*) ;;
      wait) sleep_ms "$a" ;;
      hold) xdotool keydown "$(pc_key "$a")" ;;
      release) xdotool keyup "$(pc_key "$a")" ;;
      tap)
        key=$(pc_key "$a")
        xdotool keydown "$key"; sleep_ms "$(hold_ms)"; xdotool keyup "$key"
        ;;
    esac
  done <"$1"
}

for name in "${names[@]}"; do
  recording=$examples/$name.session.vukrec
  rm -f "$work/ram.img"
  VUK_RAM=$work/ram.img VUK_DISPLAY=window \
    "$bin/vuk" run "$examples/$name.vuk" --record "$recording" --with-image \
    >"$work/out.txt" 2>"$work/err.txt" &
  run_pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^VUK - ' | head -1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.3
  play "$examples/$name.keys"
  # The last key ends the example; give it a moment, then end it.
  for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
  kill -TERM "$run_pid" 2>/dev/null || true
  status=0
  wait "$run_pid" || status=$?
  echo "$name: status $status, $(stat -c %s "$recording") bytes"
  [ "$status" = 0 ] || cat "$work/err.txt" >&2
done

recordings=()
for name in "${names[@]}"; do recordings+=("$examples/$name.session.vukrec"); done
"$bin/vuk" test --update "${recordings[@]}"
