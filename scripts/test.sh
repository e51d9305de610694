#!/usr/bin/env bash
# Sets up and runs every test: the normal build, the ASan+UBSan build, and a
# short bounded run of each fuzzer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
[ "$jobs" -ge 2 ] || jobs=2

"$top/scripts/setup.sh" normal
"$top/scripts/setup.sh" asan
status=0
echo "== tests (normal build)"
(cd "$top/build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
echo "== tests (ASan+UBSan build)"
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j "$jobs" --timeout 900) || status=1
echo "== fuzzers (bounded)"
"$top/scripts/setup.sh" fuzz
"$top/scripts/fuzz.sh" "${OV_FUZZ_SECONDS:-10}" || status=1
exit $status
