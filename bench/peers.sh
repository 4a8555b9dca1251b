#!/bin/sh
# The real program beside the three peer editors, through the shared peer harness
# (../shared/peers, see its README for the packages it needs): start-up, 100 KiB, 1 MiB
# and 5 MiB documents opened, and typing at the end of 1 MiB, in one interleaved
# series, then the summary tables. Run on demand from the project's root:
#   sh bench/peers.sh                 # NRUNS=3 by default; CASES as run_series.sh takes them
# Figures vary with the machine's load: compare programs within one series.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
peers=${PEERS_DIR:-$root/../shared/peers}
[ -f "$peers/run_series.sh" ] || { echo "no peer harness at $peers" >&2; exit 1; }
[ -x "$root/build/quorvane" ] || make -C "$root" app
PEERS_ROOT=${PEERS_ROOT:-${TMPDIR:-/tmp}/quorvane-peers}
OUT=${OUT:-$PEERS_ROOT/runs-$(date +%Y%m%d-%H%M%S)}
export PEERS_ROOT OUT
QUORVANE_BIN="$root/build/quorvane" sh "$peers/run_series.sh"
/usr/bin/python3 "$PEERS_ROOT/summarize.py" "$OUT" | tee "$OUT/summary.md"
