#!/usr/bin/env bash
# make run: the shell on a demo RAM image that holds the example programs.
#
#   scripts/demo.sh [BUILD]      BUILD is the build folder (default build)
#
# The image is BUILD/demo.img. It is made once, by `vuk import-examples`, and
# kept from then on, so what is changed in the demo (save slots, edited
# programs) stays; delete it to start afresh. VUK_RAM is always set to it, so
# the user's own image is never touched.
#
# The shell runs in the front end the host picks (a window, else the
# terminal). With neither, it runs headless for a moment and ends, instead of
# waiting for keys that can never come.
set -eu

build=${1:-build}
bin=$build/bin
image=$build/demo.img

for program in vuk vukmenu vukrun; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is missing; build first (make)" >&2
    exit 1
  fi
done

if [ ! -e "$image" ]; then
  # Made under another name and renamed, so a failed import leaves no image
  # that would stop the next run from trying again.
  partial=$image.new
  rm -f "$partial" "$partial.lock"
  if ! VUK_RAM=$partial "$bin/vuk" import-examples >/dev/null; then
    rm -f "$partial" "$partial.lock"
    echo "demo: could not put the examples into $image" >&2
    exit 1
  fi
  mv "$partial" "$image"
  rm -f "$partial.lock"
  echo "demo: made $image with the example programs"
fi
export VUK_RAM=$image

# Whether the build has the window front end: its module beside the programs.
has_window() {
  [ -e "$bin/vuk-window.so" ]
}

# Whether the host will find a front end: the same choice it makes itself
# (a window when the build has one and a display is there, else a terminal).
front_end=${VUK_DISPLAY:-}
if [ -z "$front_end" ]; then
  front_end=none
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && has_window; then
    front_end=window
  elif [ -t 0 ] && [ -t 1 ]; then
    front_end=term
  fi
fi

if [ "$front_end" = none ]; then
  timeout=${VUK_TIMEOUT_MS:-2000}
  echo "demo: no window and no terminal to show the shell in; running it headless" \
    "for $timeout virtual milliseconds"
  status=0
  VUK_DISPLAY=none VUK_TIMEOUT_MS=$timeout "$bin/vukmenu" || status=$?
  # Status 3 is the time limit, the expected end of a run without keys.
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then exit "$status"; fi
  echo "demo: the shell ran headless and stopped; run make run in a terminal or a desktop"
  exit 0
fi

# Should the window not open after all, the host falls back to headless;
# the time limit, which only bounds headless runs, then ends it soon.
export VUK_TIMEOUT_MS=${VUK_TIMEOUT_MS:-2000}
echo "demo: the shell on $image; Escape leaves it, F10 shows the keys"
exec "$bin/vukmenu"
