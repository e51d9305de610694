#!/usr/bin/env bash
# Times the SLIP configuration parser against `wc -l` on a large generated
# configuration (comments, long lines, many default blocks, quoted values),
# prints the ratio, and the parser's peak memory at two file sizes to show
# that it does not grow with the file.
# Usage: bench/slip/run.sh [build-dir] [megabytes]   (defaults: build, 40)
# BENCH_ROUNDS sets how many times each command runs (default 11); on a
# shared machine more rounds give steadier best times.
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

rounds=${BENCH_ROUNDS:-11}

# Runs each command $rounds times, alternating them so that both see the
# same machine load, and prints the best wall-clock and best CPU (user +
# system) time of each in milliseconds: "wall1 cpu1 wall2 cpu2".
best_pair() {
  local a=$1 b=$2 file=$3 i out
  local wa= ca= wb= cb= w c
  TIMEFORMAT='%3R %3U %3S'
  for ((i = 0; i < rounds; i++)); do
    for which in a b; do
      if [ $which = a ]; then out=$( { time $a "$file" > /dev/null; } 2>&1 )
      else out=$( { time $b "$file" > /dev/null; } 2>&1 ); fi
      read -r w u s <<< "$out"
      w=$(awk -v x="$w" 'BEGIN { printf "%d", x * 1000 }')
      c=$(awk -v x="$u" -v y="$s" 'BEGIN { printf "%d", (x + y) * 1000 }')
      if [ $which = a ]; then
        { [ -z "$wa" ] || [ "$w" -lt "$wa" ]; } && wa=$w
        { [ -z "$ca" ] || [ "$c" -lt "$ca" ]; } && ca=$c
      else
        { [ -z "$wb" ] || [ "$w" -lt "$wb" ]; } && wb=$w
        { [ -z "$cb" ] || [ "$c" -lt "$cb" ]; } && cb=$c
      fi
    done
  done
  echo "$wa $ca $wb $cb"
}

peak_kb() {
  [ -x /usr/bin/time ] || { echo "?"; return; }   # Debian package "time"
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }'
}

small=$(( mb / 4 > 0 ? mb / 4 : 1 ))
generate "$mb" "$work/big.cfg"
generate "$small" "$work/small.cfg"
cat "$work/big.cfg" "$work/small.cfg" > /dev/null   # into the page cache

"$confview" "$work/big.cfg" | grep -q "Name = sl0" || { echo "generated file did not parse" >&2; exit 1; }

size=$(wc -c < "$work/big.cfg")
lines=$(wc -l < "$work/big.cfg")
read -r w_parse c_parse w_wc c_wc <<< "$(best_pair "$confview" "wc -l" "$work/big.cfg")"
echo "file: $size bytes, $lines lines; best of $rounds runs each, page cache warm"
echo "confview: ${w_parse} ms wall, ${c_parse} ms cpu   wc -l: ${w_wc} ms wall, ${c_wc} ms cpu"
awk -v a="$w_parse" -v b="$w_wc" -v c="$c_parse" -v d="$c_wc" -v size="$size" 'BEGIN {
  if (b < 1) b = 1
  if (d < 1) d = 1
  printf "ratio confview / wc -l: %.2f wall, %.2f cpu (goal: within 3)\n", a / b, c / d
  printf "confview throughput: %.0f MB/s\n", size / 1048576 / (a > 0 ? a / 1000 : 0.001)
}'
echo "confview peak RSS: $(peak_kb "$confview" "$work/small.cfg") kB at ${small} MB," \
     "$(peak_kb "$confview" "$work/big.cfg") kB at ${mb} MB"
