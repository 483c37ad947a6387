#!/usr/bin/env bash
# Resident memory of the real program at rest (notch closed, nothing happening) on a 1512 × 982 test
# desktop: a first launch with empty shader caches, then a second one as every later launch finds them.
#   scripts/bench-memory.sh [build dir] [seconds to settle]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$ROOT/build}
settle=${2:-8}
if [ -z "${PELLO_IN_TEST_ENV:-}" ]; then
  export PELLO_TEST_SCREEN=1512x982x24 PELLO_IN_TEST_ENV=1
  exec "$ROOT/scripts/test-env.sh" "$0" "$build" "$settle"
fi
# At rest means past the first-run window: this run's home starts with the onboarding done.
conf="${XDG_CONFIG_HOME:-$HOME/.config}/Tarvo/Pello.conf"
[ -e "$conf" ] || { mkdir -p "$(dirname "$conf")" && printf '[General]\nonboardingDone=true\n' >"$conf"; }
# The caches live where a user's would, in this run's home.
for launch in first second; do
  "$build/src/pello" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  # Pages of the software OpenGL driver (Mesa llvmpipe: its LLVM JIT and the swrast module); a GPU driver
  # does not load them.
  softgl=$(awk '/^[0-9a-f]+-[0-9a-f]+ / {name=$6} /^Rss:/ && (name ~ /libLLVM|swrast_dri|libgallium/) {s+=$2} END {print s+0}' "/proc/$pid/smaps")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v l="$launch" -v r="$rss" -v g="$softgl" \
    'BEGIN {printf "%s launch: resident %.1f MiB, of it software OpenGL %.1f MiB\n", l, r / 1024, g / 1024}'
done
