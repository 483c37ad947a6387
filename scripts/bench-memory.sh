#!/usr/bin/env bash
# Resident memory of the real program at rest (notch closed, nothing happening) on a 1512 × 982 test
# desktop: a first launch with empty shader caches, then a second one as every later launch finds them;
# with the OpenGL renderer as before and with the renderer the program picks for this machine.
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
# The caches live where a user's would, in this run's home. Each renderer gets its own cache folder, so both see a
# first launch with empty caches: the OpenGL renderer as before, then the one the program picks here.
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for renderer in opengl chosen; do
  home=$(mktemp -d)
  for launch in first second; do
    if [ "$renderer" = opengl ]; then
      XDG_CACHE_HOME=$home PELLO_RENDERER=opengl "$build/src/pello" >/dev/null 2>&1 &
    else
      XDG_CACHE_HOME=$home env -u PELLO_RENDERER "$build/src/pello" >/dev/null 2>&1 &
    fi
    pid=$!
    sleep "$settle"
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    # Pages of the software OpenGL driver (Mesa llvmpipe: its LLVM JIT and the swrast module); a GPU driver
    # does not load them.
    softgl=$(awk '/^[0-9a-f]+-[0-9a-f]+ / {name=$6} /^Rss:/ && (name ~ /libLLVM|swrast_dri|libgallium/) {s+=$2} END {print s+0}' "/proc/$pid/smaps")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v r="$renderer" -v l="$launch" -v m="$rss" -v g="$softgl" \
      'BEGIN {printf "%s renderer, %s launch: resident %.1f MiB, of it software OpenGL %.1f MiB\n", r, l, m / 1024, g / 1024}'
  done
  rm -rf "$home"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
