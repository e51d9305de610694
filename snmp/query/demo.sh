#!/usr/bin/env bash
# Demo of mibscan against a real agent: starts reqrelayd and a local snmpd
# (net-snmp) on udp 127.0.0.1:161, inside a network namespace of its own when
# it can make one (root), else on this host's loopback if port 161 is free;
# runs mibscan on a few sections, then stops both by pid.
# Usage: snmp/query/demo.sh [bin-dir] [keyword...]
#   bin-dir defaults to build/bin; keywords default to "sys iftab udptab conf".
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$top/build/bin}
[ $# -gt 0 ] && shift
keywords=("$@")
[ ${#keywords[@]} -gt 0 ] || keywords=(sys iftab udptab conf)

if [ "${OV_DEMO_INSIDE:-}" != 1 ]; then
  ns="ovdemo$$"
  if ip netns add "$ns" 2>/dev/null; then
    trap 'ip netns del "$ns" 2>/dev/null' EXIT
    ip netns exec "$ns" ip link set lo up
    OV_DEMO_INSIDE=1 ip netns exec "$ns" "$0" "$bin" "${keywords[@]}"
    exit $?
  fi
  if ss -lun 2>/dev/null | awk '{print $4}' | grep -qE '(^|:)161$'; then
    echo "demo: no network namespace (needs root) and udp port 161 is taken" >&2
    exit 1
  fi
fi

work=$(mktemp -d /tmp/mibscan-demo.XXXXXX)
export ORVANE_RUNTIME_DIR="$work/run"
snmpd_pid=""
relay_pid=""
cleanup() {
  [ -n "$snmpd_pid" ] && kill "$snmpd_pid" 2>/dev/null && wait "$snmpd_pid" 2>/dev/null
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:161
rocommunity public 127.0.0.1
pass .1.3.6.1.4.1.2.2 $top/tests/snmp/conf_pass.sh
CONF

"$bin/reqrelayd" -n 1 -p "$work/reqrelayd.pid" &
relay_pid=$!
SNMP_PERSISTENT_DIR="$work/persist" MIBS= /usr/sbin/snmpd -f -Lf "$work/snmpd.log" -C -c "$work/snmpd.conf" \
  -p "$work/snmpd.pid" &
snmpd_pid=$!

# Both are ready within a few seconds; give up after 10.
for _ in $(seq 100); do
  if [ -e "$work/reqrelayd.pid" ] &&
     MIBS= snmpget -v1 -c public -t 0.1 -r 0 127.0.0.1 1.3.6.1.2.1.1.3.0 >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done

echo "-- reqrelayd (request-ids) and a private snmpd on 127.0.0.1:161 are running."
case " ${keywords[*]} " in
  *" conf "*)
    echo "-- Its machine-configuration data (conf) is a fixture of the kit's test agent,"
    echo "-- tests/snmp/conf_pass.sh, not this machine's." ;;
esac
echo "-- mibscan 127.0.0.1 public ${keywords[*]}:"
status=0
"$bin/mibscan" 127.0.0.1 public "${keywords[@]}" || status=$?
exit $status
