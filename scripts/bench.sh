#!/usr/bin/env bash
# Runs every benchmark binary of a build folder.
set -euo pipefail
build=$1; shift
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
# The real program's memory at rest, with each renderer.
echo "== bench-memory"
PELLO_IN_TEST_ENV=1 "$(dirname "${BASH_SOURCE[0]}")/bench-memory.sh" "$build"
