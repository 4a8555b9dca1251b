#!/bin/sh
# The real program beside the three peer editors, through the shared peer harness
# (../shared/peers, see its README for the packages it needs): start-up, 100 KiB, 1 MiB
# and 5 MiB documents opened, and typing at the end of 1 MiB, in one interleaved
# series, then the summary tables. Run on demand from the project's root:
#   sh bench/peers.sh                 # NRUNS=3 by default; CASES as run_series.sh takes them
# The harness runs every program on X display 170: two series at once on one machine
# draw into each other's screen. Run one series at a time.
#   PEERS_DIR=/path/to/peers sh bench/peers.sh   # the harness elsewhere than ../shared/peers
# Figures vary with the machine's load: compare programs within one series.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
peers=${PEERS_DIR:-$root/../shared/peers}
[ -f "$peers/run_series.sh" ] || { echo "no peer harness at $peers" >&2; exit 1; }
[ -x "$root/build/quorvane" ] || make -C "$root" app
PEERS_ROOT=${PEERS_ROOT:-${TMPDIR:-/tmp}/quorvane-peers}
# The window shows its loading line at once and then stays still while a large document is
# built; the harness's default 8 s of grace for a still but busy window would end such a run
# before the document appears. Programs that go idle are not affected.
PEERS_IDLE_GRACE_S=${PEERS_IDLE_GRACE_S:-60}
export PEERS_IDLE_GRACE_S
# Every document size opened, and typing at the end of each, 10 KiB to 5 MiB.
CASES=${CASES:-"startup open100k open1m open5m typing10k typing100k typing typing5m"}
export CASES
OUT=${OUT:-$PEERS_ROOT/runs-$(date +%Y%m%d-%H%M%S)}
export PEERS_ROOT OUT
QUORVANE_BIN="$root/build/quorvane" sh "$peers/run_series.sh"
/usr/bin/python3 "$PEERS_ROOT/summarize.py" "$OUT" | tee "$OUT/summary.md"
