#!/usr/bin/env bash
# Benchmark of mibscan against net-snmp's snmptable -v1 and snmpwalk -v1 on
# the same tables and groups of one local agent (snmpd on udp 127.0.0.1:161
# in a network namespace of its own): wall time, client CPU time (user +
# system) and the number of datagrams each client sends, counted by the
# agent's own snmpInPkts. The machine-configuration software table is served
# with a few thousand rows by software_rows.sh to show how each grows.
# Usage: bench/snmp/bench.sh [bin-dir] [rows...]   (needs root for the namespace)
#   bin-dir defaults to build/bin; rows default to "1000 4000". Runs: $OV_BENCH_RUNS (3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=${1:-$top/build/bin}
[ $# -gt 0 ] && shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 4000)
runs=${OV_BENCH_RUNS:-3}

# An interrupt, a termination request or a hang-up ends the run through the
# EXIT trap, which stops what was started and removes what was made.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ "${OV_BENCH_INSIDE:-}" != 1 ]; then
  ns="ovbench$$"
  inner=""
  leave_namespace() {
    # The inner run stops its peers and removes its files on its own way out.
    if [ -n "$inner" ]; then kill "$inner" 2>/dev/null; wait "$inner" 2>/dev/null || true; fi
    ip netns del "$ns" 2>/dev/null || true
  }
  ip netns add "$ns" || { echo "bench: cannot make a network namespace (needs root)" >&2; exit 1; }
  trap leave_namespace EXIT
  ip netns exec "$ns" ip link set lo up
  # Two more interfaces so the interface table has more than one row.
  ip netns exec "$ns" ip link add ovb0 type veth peer name ovb1
  ip netns exec "$ns" ip link set ovb0 up
  ip netns exec "$ns" ip link set ovb1 up
  OV_BENCH_INSIDE=1 ip netns exec "$ns" "$0" "$bin" "${sizes[@]}" &
  inner=$!
  rc=0
  wait "$inner" || rc=$?
  inner=""
  exit "$rc"
fi

work=$(mktemp -d /tmp/mibscan-bench.XXXXXX)
export ORVANE_RUNTIME_DIR="$work/run" SNMP_PERSISTENT_DIR="$work/persist" MIBS=
snmpd_pid=""
relay_pid=""
stop_peers() {
  [ -n "$snmpd_pid" ] && kill "$snmpd_pid" 2>/dev/null && wait "$snmpd_pid" 2>/dev/null || true
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  snmpd_pid=""; relay_pid=""
}
trap 'stop_peers; rm -rf "$work"' EXIT

start_peers() {  # rows
  cat >"$work/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:161
rocommunity public 127.0.0.1
pass_persist .1.3.6.1.4.1.2.2 $here/software_rows.sh
CONF
  rm -f "$work/reqrelayd.pid"
  "$bin/reqrelayd" -n 1 -p "$work/reqrelayd.pid" &
  relay_pid=$!
  OV_BENCH_ROWS=$1 /usr/sbin/snmpd -f -Lf "$work/snmpd.log" -C -c "$work/snmpd.conf" -p "$work/snmpd.pid" &
  snmpd_pid=$!
  for _ in $(seq 100); do
    if [ -e "$work/reqrelayd.pid" ] && snmpget -v1 -c public -t 0.1 -r 0 127.0.0.1 1.3.6.1.2.1.1.3.0 >/dev/null 2>&1
    then return 0; fi
    sleep 0.1
  done
  echo "bench: peers did not start" >&2; exit 1
}

in_pkts() {
  snmpget -v1 -c public -Oqv 127.0.0.1 1.3.6.1.2.1.11.1.0
}

# measure LABEL command...: prints "LABEL wall cpu datagrams", the medians of
# $runs samples, each sample the average over $reps back-to-back runs (small
# scenarios take milliseconds, so they are repeated to be measurable).
reps=1
measure() {
  local label=$1; shift
  local walls=() cpus=() pkts=()
  "$@" >/dev/null 2>&1 || true  # warm the agent's caches once
  for _ in $(seq "$runs"); do
    local before after
    before=$(in_pkts)
    { TIMEFORMAT='%3R %3U %3S'; time for _ in $(seq "$reps"); do "$@" >"$work/out" 2>"$work/err" || true; done; } \
      2>"$work/time"
    after=$(in_pkts)
    read -r wall user sys <"$work/time"
    walls+=("$(awk -v w="$wall" -v n="$reps" 'BEGIN { printf "%.4f", w / n }')")
    cpus+=("$(awk -v u="$user" -v s="$sys" -v n="$reps" 'BEGIN { printf "%.4f", (u + s) / n }')")
    pkts+=($(( (after - before - 1) / reps )))  # the second reading counts itself
  done
  printf '%s %s %s %s\n' "$label" "$(median "${walls[@]}")" "$(median "${cpus[@]}")" "$(median "${pkts[@]}")"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

mib="-M $here -m OVBENCH-MIB"
report() {  # scenario, then lines "label wall cpu datagrams" on stdin, mibscan first
  awk -v scenario="$1" '
    NR == 1 { w0 = $2; c0 = $3; d0 = $4 }
    { printf "%-28s %-10s %8.4f %8.4f %8d %8.2f %8.2f %8.2f\n", scenario, $1, $2, $3, $4,
        (w0 > 0 ? $2 / w0 : 0), (c0 > 0 ? $3 / c0 : 0), (d0 > 0 ? $4 / d0 : 0) }'
}

# The last three columns are ratios to mibscan's figures of the same scenario.
printf '%-28s %-10s %8s %8s %8s %8s %8s %8s\n' scenario client wall_s cpu_s dgrams wall_x cpu_x dgrams_x
for rows in "${sizes[@]}"; do
  start_peers "$rows"
  {
    measure mibscan "$bin/mibscan" 127.0.0.1 public conf
    measure snmptable snmptable -v1 -c public $mib 127.0.0.1 OVBENCH-MIB::softwareTable
    measure snmpwalk snmpwalk -v1 -c public -On 127.0.0.1 1.3.6.1.4.1.2.2.3
  } | report "software table, $rows rows"
  if [ "$rows" = "${sizes[0]}" ]; then
    reps=20
    {
      measure mibscan "$bin/mibscan" 127.0.0.1 public iftab
      measure snmptable snmptable -v1 -c public $mib 127.0.0.1 OVBENCH-MIB::ifTable
      measure snmpwalk snmpwalk -v1 -c public -On 127.0.0.1 1.3.6.1.2.1.2.2
    } | report "interface table, 3 rows"
    {
      measure mibscan "$bin/mibscan" 127.0.0.1 public icmp
      measure snmpwalk snmpwalk -v1 -c public -On 127.0.0.1 1.3.6.1.2.1.5
    } | report "icmp group"
    reps=1
  fi
  stop_peers
done
echo "(mibscan conf also asks for the two machine scalars and the empty adapter and disk tables: 4 more datagrams)"
