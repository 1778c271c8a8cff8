#!/bin/sh
# The adapter as an editor starts it: vuk debug --dap, from the build.
exec "$VUK_BIN/vuk" debug --dap
