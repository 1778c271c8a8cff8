#!/usr/bin/env bash
# make run: start the furthest program there is on a demo RAM image kept in
# the build folder, so that the user's own image is never touched.
set -eu
build=${1:-build}
export VUK_RAM=${VUK_RAM:-$build/demo.img}
bin=$build/bin
if [ -x "$bin/vukmenu" ]; then
  exec "$bin/vukmenu"
elif [ -x "$bin/vukrun" ]; then
  exec "$bin/vukrun" "${VUK_DEMO_ZONE:-HELLO}"
else
  exec "$bin/vuk" ls
fi
