#!/usr/bin/env bash
# The notch's CPU and memory on a 1512 × 982 test desktop.
#   scripts/bench-notch.sh [build dir] [seconds per figure]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
export PELLO_TEST_SCREEN=1512x982x24
exec "$ROOT/scripts/test-env.sh" "$build/bench/bench_notch" "$@"
