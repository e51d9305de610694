#!/usr/bin/env bash
# Throughput of a print job through `orvane-spooler print` -> port driver ->
# jobrelayd -> a private LPD server (lprng on loopback), against sending the
# same file to the same server with lprng's own `lpr` client; 16 senders at
# once on one port, side by side with 16 `lpr` senders, with every job's
# time (p50, p99, max) and every job arriving, and spread over four ports;
# a job to a server that takes data at a steady rate, against size / rate;
# and the peak memory of spooler and jobrelayd at two job sizes, which
# should not grow with the job. The server's spool is emptied between
# rounds.
# Usage: bench/print/run.sh [build-dir] [small-jobs] [large-MB] [rounds]
#        (defaults: build, 200, 1024, 3). Needs root and lprng.
# BENCH_LOAD=N runs N busy loops during the 16-sender rounds (a loaded
# machine); BENCH_RATE_MB (default 8) and BENCH_RATE_JOB_MB (default 64) set
# the throttled row; BENCH_RELAY_LOG=FILE keeps jobrelayd's log there.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
jobs=${2:-200}
mb=${3:-1024}
rounds=${4:-3}
bin=$build/bin
lpdctl=$top/peers/lpdserver/lpdserver.sh
for p in orvane-spooler jobrelayd lpdconfig; do
  [ -x "$bin/$p" ] || { echo "no $bin/$p: build the $p target first" >&2; exit 2; }
done
throttled=$build/bench/lpd_throttled
[ -x "$throttled" ] || { echo "no $throttled: build the lpd_throttled target first" >&2; exit 2; }
rate_mb=${BENCH_RATE_MB:-8}
rate_job_mb=${BENCH_RATE_JOB_MB:-64}
load=${BENCH_LOAD:-0}
command -v /usr/bin/time > /dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }
work=$(mktemp -d /tmp/printbench-XXXXXX)
relay_pid=""
throttled_pid=""
load_pids=()
cleanup() {
  set +e  # every step is tried, whatever the one before gave
  [ ${#load_pids[@]} -gt 0 ] && kill "${load_pids[@]}" 2>/dev/null
  [ -n "$throttled_pid" ] && kill "$throttled_pid" 2>/dev/null && wait "$throttled_pid" 2>/dev/null
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
  [ -n "${BENCH_RELAY_LOG:-}" ] && cp "$work/jobrelayd.log" "$BENCH_RELAY_LOG"
  "$lpdctl" stop "$work/lpd" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
export ORVANE_RUNTIME_DIR="$work/run" ORVANE_PROFILE="$work/system.prf"
port='\PIPE\LPD0'
# A queue per port: the server works on one job of a queue at a time, and
# jobs of different ports should not wait for each other there. No Source is
# set: each job names this machine, which the server looks up at once in
# its hosts file (lprng looks the name up for every job, and a name only the
# DNS could answer costs a job the resolver's 5 s whenever a query is lost),
# and which is not the "localhost" of lpr's jobs, whose numbers are its own.
lpd_port=$("$lpdctl" start "$work/lpd" auto lp lp1 lp2 lp3)
ports=('\PIPE\LPD0' '\PIPE\LPD1' '\PIPE\LPD2' '\PIPE\LPD3')
rate_port='\PIPE\LPD4'  # to the throttled server
"$bin/jobrelayd" -P "${ports[0]}" -P "${ports[1]}" -P "${ports[2]}" -P "${ports[3]}" -P "$rate_port" \
  -p "$work/jobrelayd.pid" 2> "$work/jobrelayd.log" &
relay_pid=$!
coproc THROTTLED { exec "$throttled" $((rate_mb * 1048576)); }
throttled_pid=$THROTTLED_PID
read -r throttled_port <&"${THROTTLED[0]}"
for _ in $(seq 1 50); do [ -f "$work/jobrelayd.pid" ] && break; sleep 0.1; done
for p in "${ports[@]}"; do
  "$bin/orvane-spooler" install "$p" > /dev/null
  q=lp${p: -1}; [ "$q" = lp0 ] && q=lp
  "$bin/lpdconfig" "$p" server="127.0.0.1:$lpd_port" printer="$q" user=bench > /dev/null
done
"$bin/orvane-spooler" install "$rate_port" > /dev/null
"$bin/lpdconfig" "$rate_port" server="127.0.0.1:$throttled_port" printer=lp user=bench > /dev/null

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

# Milliseconds since the epoch, without a fork.
ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
# p50, p99 and max of the numbers in a file, one a line.
quantiles() {
  sort -n "$1" | awk '{v[NR] = $1} END {
    p50 = int(NR * 0.50 + 0.999); p99 = int(NR * 0.99 + 0.999);
    printf "%d %d %d\n", v[p50], v[p99], v[NR] }'
}
# Busy loops on $load cores while the senders run, when asked.
load_on() { local i; for i in $(seq 1 "$load"); do (while :; do :; done) & load_pids+=($!); done; }
load_off() {
  if [ ${#load_pids[@]} -gt 0 ]; then kill "${load_pids[@]}" 2>/dev/null; wait "${load_pids[@]}" 2>/dev/null || true; fi
  load_pids=()
}

# 16 senders at once, $jobs jobs in all, each job timed; $1 names the way
# ("ours" on ports 0..$2-1, or "lpr" to queue lp), the times go to $work/$1.times.
# Prints: seconds for the whole run, jobs that arrived, jobs that failed.
senders=16
per=$((jobs / senders))
concurrent() {
  clear_spool
  local way=$1 nports=${2:-1} t0 t1 s pids=()
  : > "$work/$way.times"
  t0=$(now)
  for s in $(seq 0 $((senders - 1))); do
    (
      p=${ports[$((s % nports))]}
      for _ in $(seq 1 "$per"); do
        b=$(ms)
        if [ "$way" = lpr ]; then
          peer lpr -P "lp@127.0.0.1%$lpd_port" "$small" > /dev/null 2>> "$work/lpr.err" || echo fail
        else
          "$bin/orvane-spooler" print "$p" "$small" > /dev/null 2>&1 || echo fail
        fi
        echo $(($(ms) - b)) >> "$work/$way.times"
      done
    ) > "$work/sender$s.out" &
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
  echo "$(echo "$t1 - $t0" | bc -l) $got $failed"
}
# The two ways take turns, $rounds times; the spool is emptied before each.
: > "$work/ours.all"; : > "$work/lpr.all"
ours_runs=(); lpr_runs=(); ours_lost=0; lpr_lost=0; ours_failed=0; lpr_failed=0
load_on
for _ in $(seq 1 "$rounds"); do
  read -r secs got failed <<< "$(concurrent ours 1)"
  ours_runs+=("$secs"); ours_lost=$((ours_lost + per * senders - got)); ours_failed=$((ours_failed + failed))
  cat "$work/ours.times" >> "$work/ours.all"
  read -r secs got failed <<< "$(concurrent lpr)"
  lpr_runs+=("$secs"); lpr_lost=$((lpr_lost + per * senders - got)); lpr_failed=$((lpr_failed + failed))
  cat "$work/lpr.times" >> "$work/lpr.all"
done
load_off
read -r ours_p50 ours_p99 ours_max <<< "$(quantiles "$work/ours.all")"
read -r lpr_p50 lpr_p99 lpr_max <<< "$(quantiles "$work/lpr.all")"
ours_total=$(printf '%s\n' "${ours_runs[@]}" | awk '{s += $1} END {print s}')
lpr_total=$(printf '%s\n' "${lpr_runs[@]}" | awk '{s += $1} END {print s}')
read -r four_secs four_got four_failed <<< "$(concurrent ours 4)"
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

# A job to the throttled server: its time against size / rate.
rate_job=$work/rate.dat
head -c $((rate_job_mb * 1048576)) /dev/urandom > "$rate_job"
t0=$(now); "$bin/orvane-spooler" print "$rate_port" "$rate_job" > /dev/null; t1=$(now)
rate_secs=$(echo "$t1 - $t0" | bc -l)
rate_ideal=$(echo "$rate_job_mb / $rate_mb" | bc -l)
rm -f "$rate_job"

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
# What lpr said when it failed, once per kind.
[ -s "$work/lpr.err" ] && sort "$work/lpr.err" | uniq -c | sort -rn | head -3 | sed 's/^/lpr said: /' 
printf 'small jobs (1 KiB x %d): ours %.1f jobs/s, lpr %.1f jobs/s, ours/lpr %s\n' "$jobs" \
  "$(echo "$jobs / $ours_small" | bc -l)" "$(echo "$jobs / $peer_small" | bc -l)" \
  "$(ratio "$peer_small" "$ours_small")"
printf '16 senders of %d jobs of 1 KiB, %d rounds%s:\n' "$per" "$rounds" "$([ "$load" -gt 0 ] && echo ", $load busy loops")"
printf '  ours, one port: %.2f s in all, per job p50 %d ms, p99 %d ms, max %d ms; %d lost, %d failed\n' \
  "$ours_total" "$ours_p50" "$ours_p99" "$ours_max" "$ours_lost" "$ours_failed"
printf '  lpr, one queue: %.2f s in all, per job p50 %d ms, p99 %d ms, max %d ms; %d lost, %d failed\n' \
  "$lpr_total" "$lpr_p50" "$lpr_p99" "$lpr_max" "$lpr_lost" "$lpr_failed"
printf '  whole run ours/lpr %s (goal <= 1), per-job p99 ours/1 s %s (goal < 1)\n' \
  "$(ratio "$ours_total" "$lpr_total")" "$(ratio "$ours_p99" 1000)"
printf '16 senders, four ports: %.1f jobs/s, %d of %d delivered, %d failed\n' \
  "$(echo "$per * $senders / $four_secs" | bc -l)" "$four_got" "$((per * senders))" "$four_failed"
printf 'large job (%d MiB, best of %d): ours %.1f MB/s (%.3f s), lpr %.1f MB/s (%.3f s), time ours/lpr %s (goal <= 1.3)\n' \
  "$mb" "$rounds" "$(echo "$mb * 1.048576 / $ours_large" | bc -l)" "$ours_large" \
  "$(echo "$mb * 1.048576 / $peer_large" | bc -l)" "$peer_large" "$(ratio "$ours_large" "$peer_large")"
printf 'throttled server (%d MiB/s), %d MiB job: %.2f s, ideal %.2f s, time/ideal %s\n' \
  "$rate_mb" "$rate_job_mb" "$rate_secs" "$rate_ideal" "$(ratio "$rate_secs" "$rate_ideal")"
printf 'max RSS: spooler %d KiB (1 KiB job) / %d KiB (%d MiB job); jobrelayd %d KiB after small jobs / %d KiB after the large ones\n' \
  "$spooler_small_kb" "$spooler_large_kb" "$mb" "$relay_small_kb" "$relay_large_kb"
