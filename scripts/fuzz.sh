#!/usr/bin/env bash
# Runs every built fuzzer for a bounded time. Usage: scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-10}
status=0
shopt -s nullglob
for f in "$top"/build-fuzz/fuzzers/*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$top/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$top/fuzz/corpus/$name" ] && seeds=("$top/fuzz/corpus/$name")
  echo "-- $name (${secs}s)"
  if ! "$f" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$top/build-fuzz/" "$corpus" "${seeds[@]}" >"$top/build-fuzz/$name.log" 2>&1; then
    echo "fuzzer $name found a fault:"; tail -40 "$top/build-fuzz/$name.log"; status=1
  fi
done
exit $status
