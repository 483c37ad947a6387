#!/usr/bin/env bash
# Runs every benchmark binary of a build folder.
set -euo pipefail
build=$1; shift
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
