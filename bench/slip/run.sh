#!/usr/bin/env bash
# Times the SLIP configuration parser against `wc -l` on a large generated
# configuration (comments, long lines, many default blocks, quoted values),
# prints the ratio, and the parser's peak memory at two file sizes to show
# that it does not grow with the file. Then times it on a file of short
# tokens only (DENSE_MB megabytes, default 100) against minscan.c, the least
# a scanner of the same grammar does, and prints the CPU ratio (goal: within
# 2) and the peak memory at two sizes of that file.
# Usage: bench/slip/run.sh [build-dir] [megabytes] [other-build-dir]
#        (defaults: build, 40). With another build, its confview is timed
#        in the same runs, alternating, on both files, and the two compared.
# BENCH_ROUNDS sets how many times each command runs (default 11); on a
# shared machine more rounds give steadier best times.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
mb=${2:-40}
other=${3:-}
confview=$build/bin/confview
[ -x "$confview" ] || { echo "no $confview: build the confview target first" >&2; exit 2; }
if [ -n "$other" ]; then
  [ -x "$other/bin/confview" ] || { echo "no $other/bin/confview: build it first" >&2; exit 2; }
fi
work=$(mktemp -d)
# The files go on every way out: an interrupt or a kill ends the script
# through the EXIT trap too.
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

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

# Writes about $1 MB of short tokens (21 per line, no comments) to $2 and
# prints how many tokens it holds; it parses without error.
generate_dense() {
  awk -v target=$(( $1 * 1048576 )) 'BEGIN {
    line = "interface default { mtu = 1006, rtt = 500 rttvar = 20 sendpipe = 4096 recvpipe=8192 nofastqueue fastqueue }"
    n = 0; lines = 0
    while (n < target) { print line; n += length(line) + 1; lines++ }
    print "interface sl0 { }"
    print lines * 21 + 4 > "/dev/stderr"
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
  printf "ratio confview / wc -l: %.2f wall, %.2f cpu\n", a / b, c / d
  printf "confview throughput: %.0f MB/s\n", size / 1048576 / (a > 0 ? a / 1000 : 0.001)
}'
echo "confview peak RSS: $(peak_kb "$confview" "$work/small.cfg") kB at ${small} MB," \
     "$(peak_kb "$confview" "$work/big.cfg") kB at ${mb} MB"

dense_mb=${DENSE_MB:-100}
dense_tokens=$(generate_dense "$dense_mb" "$work/dense.cfg" 2>&1)
"$confview" "$work/dense.cfg" | grep -q "Name = sl0" || { echo "dense file did not parse" >&2; exit 1; }
cc -O2 -o "$work/minscan" "$top/bench/slip/minscan.c" || { echo "cannot build minscan.c" >&2; exit 1; }
per_token() {   # ms, tokens -> ns per token
  awk -v ms="$1" -v n="$2" 'BEGIN { printf "%.1f", ms * 1e6 / n }'
}
if [ -z "$other" ]; then
  read -r w_d c_d w_m c_m <<< "$(best_pair "$confview" "$work/minscan" "$work/dense.cfg")"
  echo "dense file: ${dense_mb} MB, $dense_tokens tokens; confview ${c_d} ms cpu," \
       "$(per_token "$c_d" "$dense_tokens") ns per token; minscan ${c_m} ms cpu"
  awk -v a="$c_d" -v b="$c_m" 'BEGIN {
    if (b < 1) b = 1
    printf "ratio confview / minscan on the dense file: %.2f cpu (goal: within 2)\n", a / b
  }'
  generate_dense $(( dense_mb / 4 > 0 ? dense_mb / 4 : 1 )) "$work/dense_small.cfg" 2>/dev/null
  echo "confview peak RSS on the dense file: $(peak_kb "$confview" "$work/dense_small.cfg") kB at" \
       "$(( dense_mb / 4 > 0 ? dense_mb / 4 : 1 )) MB, $(peak_kb "$confview" "$work/dense.cfg") kB at ${dense_mb} MB"
  exit 0
fi
echo "compared with $other/bin/confview (same runs, alternating):"
for f in big dense; do
  read -r w_a c_a w_b c_b <<< "$(best_pair "$confview" "$other/bin/confview" "$work/$f.cfg")"
  extra=""
  [ $f = dense ] && extra=", $(per_token "$c_a" "$dense_tokens") against $(per_token "$c_b" "$dense_tokens") ns per token"
  awk -v f=$f -v a="$c_a" -v b="$c_b" -v wa="$w_a" -v wb="$w_b" -v extra="$extra" 'BEGIN {
    if (b < 1) b = 1
    printf "%s file: this build %d ms cpu (%d wall), other %d ms cpu (%d wall): ratio %.3f%s\n", f, a, wa, b, wb, a / b, extra
  }'
done
