#!/usr/bin/env bash
# The push-to-talk sampler's idle CPU on the test desktop, with and without the sampler.
#   scripts/bench-hotkey.sh [build dir] [benchmark args]   (PELLO_BENCH_IDLE_SECONDS: idle run, default 10)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
exec "$ROOT/scripts/test-env.sh" "$build/bench/bench_hotkey" "$@"
