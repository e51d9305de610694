#!/usr/bin/env bash
# Times the SLIP configuration parser against `wc -l` on a large generated
# configuration (comments, long lines, many default blocks, quoted values),
# prints the ratio, and the parser's peak memory at two file sizes to show
# that it does not grow with the file.
# Usage: bench/slip/run.sh [build-dir] [megabytes]   (defaults: build, 40)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
mb=${2:-40}
confview=$build/bin/confview
[ -x "$confview" ] || { echo "no $confview: build the confview target first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes about $1 MB of configuration to $2; it parses without error.
generate() {
  awk -v target=$(( $1 * 1048576 )) 'BEGIN {
    long = "# " sprintf("%3000s", "") "x"
    gsub(/ /, "-", long)
    items = ""
    for (k = 0; k < 60; k++) items = items "sendpipe = 4096, recvpipe = 8192, "
    wide = "interface default { " items "}"
    block = "interface default {\n" \
            "    mtu = 1006, rtt = 500 rttvar = 20 rttmin = 10   # timers\n" \
            "    attachcmd = \"dial \\\"x\\\", now\" compression = auto\n" \
            "\tqueuesize = 16 fastqueuesize = 32 nofastqueue fastqueue\n" \
            "    attachparms = a\\ b\\,c device = com2\n" \
            "}"
    note = "# a comment line of the kind a real file has, explaining the block below"
    # Per round, by bytes: about half comments (two short lines, one long
    # one) and half blocks (two multi-line default blocks, one long line).
    n = 0
    while (n < target) {
      print note; print block; print long; print note; print block; print wide
      n += 2 * (length(note) + length(block) + 2) + length(long) + length(wide) + 2
    }
    print "interface sl0 { device = com2 }"
  }' > "$2"
}

# Best of five wall-clock times, in milliseconds, of the command given.
best_ms() {
  local best= t0 t1 ms
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$@" > /dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

peak_kb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }'
}

small=$(( mb / 4 > 0 ? mb / 4 : 1 ))
generate "$mb" "$work/big.cfg"
generate "$small" "$work/small.cfg"
cat "$work/big.cfg" "$work/small.cfg" > /dev/null   # into the page cache

"$confview" "$work/big.cfg" | grep -q "Name = sl0" || { echo "generated file did not parse" >&2; exit 1; }

size=$(wc -c < "$work/big.cfg")
lines=$(wc -l < "$work/big.cfg")
t_parse=$(best_ms "$confview" "$work/big.cfg")
t_wc=$(best_ms wc -l "$work/big.cfg")
echo "file: $size bytes, $lines lines"
echo "confview: ${t_parse} ms   wc -l: ${t_wc} ms"
awk -v a="$t_parse" -v b="$t_wc" 'BEGIN { if (b < 1) b = 1; printf "ratio confview / wc -l: %.2f (goal: within 3)\n", a / b }'
echo "confview peak RSS: $(peak_kb "$confview" "$work/small.cfg") kB at ${small} MB," \
     "$(peak_kb "$confview" "$work/big.cfg") kB at ${mb} MB"
