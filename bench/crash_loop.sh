#!/usr/bin/env bash
# Runs bench/crash_loop.mjs against a built program on its own X server with a window
# manager. Usage: bench/crash_loop.sh [build folder]; ROUNDS and SEED from the environment.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
scratch=$(mktemp -d /tmp/quorvane-crash-loop.XXXXXX)
display=:$((600 + RANDOM % 300))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "${wm_pid:-}" "$xvfb_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
export DISPLAY=$display
openbox > "$scratch/openbox.log" 2>&1 &
wm_pid=$!
ASAN_OPTIONS=detect_leaks=0 QUORVANE_BINARY="$PWD/$build/quorvane" node bench/crash_loop.mjs
