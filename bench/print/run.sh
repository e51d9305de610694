#!/usr/bin/env bash
# Throughput of a print job through `orvane-spooler print` -> port driver ->
# jobrelayd -> a private LPD server (lprng on loopback), against sending the
# same file to the same server with lprng's own `lpr` client; 16 senders at
# once on one port and spread over four ports (every job must arrive); and
# the peak memory of spooler and jobrelayd at two job sizes, which should
# not grow with the job.
# Usage: bench/print/run.sh [build-dir] [small-jobs] [large-MB] [rounds]
#        (defaults: build, 200, 1024, 3). Needs root and lprng.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
jobs=${2:-200}
mb=${3:-1024}
rounds=${4:-3}
bin=$build/bin
lpdctl=$top/peers/lpdserver/lpdserver.sh
for p in spooler jobrelayd lpdconfig; do
  [ -x "$bin/$p" ] || { echo "no $bin/$p: build the $p target first" >&2; exit 2; }
done
command -v /usr/bin/time > /dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }
work=$(mktemp -d /tmp/printbench-XXXXXX)
relay_pid=""
cleanup() {
  set +e  # every step is tried, whatever the one before gave
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
  "$lpdctl" stop "$work/lpd" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
export ORVANE_RUNTIME_DIR="$work/run" ORVANE_PROFILE="$work/system.prf"
port='\PIPE\LPD0'
# A queue per port: the server works on one job of a queue at a time, and
# jobs of different ports should not wait for each other there.
lpd_port=$("$lpdctl" start "$work/lpd" auto lp lp1 lp2 lp3)
ports=('\PIPE\LPD0' '\PIPE\LPD1' '\PIPE\LPD2' '\PIPE\LPD3')
"$bin/jobrelayd" -P "${ports[0]}" -P "${ports[1]}" -P "${ports[2]}" -P "${ports[3]}" -p "$work/jobrelayd.pid" 2> /dev/null &
relay_pid=$!
for _ in $(seq 1 50); do [ -f "$work/jobrelayd.pid" ] && break; sleep 0.1; done
for p in "${ports[@]}"; do
  "$bin/orvane-spooler" install "$p" > /dev/null
  q=lp${p: -1}; [ "$q" = lp0 ] && q=lp
  "$bin/lpdconfig" "$p" server="127.0.0.1:$lpd_port" printer="$q" user=bench source="bench${p: -1}" > /dev/null
done

small=$work/small.dat
large=$work/large.dat
head -c 1024 /dev/urandom > "$small"
head -c $((mb * 1048576)) /dev/urandom > "$large"
# Written back before anything is timed: the profile's commits wait for the
# disk, and the write-back of the large file would be counted to them.
sync
clear_spool() { rm -f "$work"/lpd/spool/lp*/dfA* "$work"/lpd/spool/lp*/hfA* "$work"/lpd/spool/lp*/temp*; }
now() { date +%s.%N; }
peer() { "$lpdctl" client "$work/lpd" "$@"; }

# Jobs per second: $jobs small jobs in a row, each way.
clear_spool
t0=$(now)
for _ in $(seq 1 "$jobs"); do "$bin/orvane-spooler" print "$port" "$small" > /dev/null; done
t1=$(now)
ours_small=$(echo "$t1 - $t0" | bc -l)
clear_spool
t0=$(now)
peer sh -c 'i=0; while [ $i -lt "$1" ]; do lpr -P "$2" "$3" || exit 1; i=$((i+1)); done' peer "$jobs" "lp@127.0.0.1%$lpd_port" "$small"
t1=$(now)
peer_small=$(echo "$t1 - $t0" | bc -l)
clear_spool

# 16 senders at once, $jobs jobs in all, on one port and then over four:
# jobs per second, and every job must be in the server's spool.
senders=16
concurrent() {  # $1: number of ports used
  clear_spool
  local per=$((jobs / senders)) t0 t1 s pids=()
  t0=$(now)
  for s in $(seq 0 $((senders - 1))); do
    (p=${ports[$((s % $1))]}; for _ in $(seq 1 "$per"); do "$bin/orvane-spooler" print "$p" "$small" > /dev/null 2>&1 || echo fail; done) > "$work/sender$s.out" &
    pids+=($!)
  done
  wait "${pids[@]}"
  t1=$(now)
  local failed got
  failed=$(cat "$work"/sender*.out | grep -c fail || true)
  for _ in $(seq 1 100); do
    got=$(ls "$work"/lpd/spool/lp* | grep -c '^dfA' || true)
    [ "$got" -ge $((per * senders)) ] && break
    sleep 0.1
  done
  echo "$(echo "$per * $senders / ($t1 - $t0)" | bc -l) $((per * senders)) $got $failed"
}
read -r one_rate one_sent one_got one_failed <<< "$(concurrent 1)"
read -r four_rate four_sent four_got four_failed <<< "$(concurrent 4)"
clear_spool

# Bytes per second: the best of $rounds runs of one large job each way,
# the two ways taking turns so that a change in the machine's load hits both.
: > "$work/ours.t"
: > "$work/peer.t"
for _ in $(seq 1 "$rounds"); do
  t0=$(now); "$bin/orvane-spooler" print "$port" "$large" > /dev/null; t1=$(now)
  echo "$t1 - $t0" | bc -l >> "$work/ours.t"; clear_spool
  t0=$(now); peer lpr -P "lp@127.0.0.1%$lpd_port" "$large"; t1=$(now)
  echo "$t1 - $t0" | bc -l >> "$work/peer.t"; clear_spool
done
ours_large=$(sort -g "$work/ours.t" | head -1)
peer_large=$(sort -g "$work/peer.t" | head -1)

# Peak memory: spooler per job, jobrelayd over its life so far.
rss_spooler() { /usr/bin/time -f %M "$bin/orvane-spooler" print "$port" "$1" 2>&1 > /dev/null | tail -1; }
hwm() { awk '/VmHWM/ {print $2}' "/proc/$relay_pid/status"; }
clear_spool
spooler_small_kb=$(rss_spooler "$small")
relay_small_kb=$(hwm)
spooler_large_kb=$(rss_spooler "$large")
relay_large_kb=$(hwm)
clear_spool

ratio() { echo "scale=2; $1 / $2" | bc -l; }
printf 'small jobs (1 KiB x %d): ours %.1f jobs/s, lpr %.1f jobs/s, ours/lpr %s\n' "$jobs" \
  "$(echo "$jobs / $ours_small" | bc -l)" "$(echo "$jobs / $peer_small" | bc -l)" \
  "$(ratio "$peer_small" "$ours_small")"
printf '16 senders, one port: %.1f jobs/s, %d of %d delivered, %d failed\n' "$one_rate" "$one_got" "$one_sent" "$one_failed"
printf '16 senders, four ports: %.1f jobs/s, %d of %d delivered, %d failed\n' "$four_rate" "$four_got" "$four_sent" "$four_failed"
printf 'large job (%d MiB, best of %d): ours %.1f MB/s (%.3f s), lpr %.1f MB/s (%.3f s), time ours/lpr %s (goal <= 1.3)\n' \
  "$mb" "$rounds" "$(echo "$mb * 1.048576 / $ours_large" | bc -l)" "$ours_large" \
  "$(echo "$mb * 1.048576 / $peer_large" | bc -l)" "$peer_large" "$(ratio "$ours_large" "$peer_large")"
printf 'max RSS: spooler %d KiB (1 KiB job) / %d KiB (%d MiB job); jobrelayd %d KiB after small jobs / %d KiB after the large ones\n' \
  "$spooler_small_kb" "$spooler_large_kb" "$mb" "$relay_small_kb" "$relay_large_kb"
