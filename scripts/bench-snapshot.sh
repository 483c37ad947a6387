#!/usr/bin/env bash
# The screenshot benchmark on a 1512 × 982 test desktop: ours next to `import -window root`.
#   scripts/bench-snapshot.sh [build dir] [benchmark args]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
export PELLO_TEST_SCREEN=1512x982x24
exec "$ROOT/scripts/test-env.sh" "$build/bench/bench_snapshot" "$@"
