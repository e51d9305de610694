#!/usr/bin/env bash
# Runs a command inside a network namespace of its own, with only loopback up,
# so that tests which bind fixed ports (UDP 161) never meet each other or
# anything outside. The namespace is removed when the command ends.
# Usage: tests/tools/netns_run.sh command [args...]
set -u
name="ovt$$_$RANDOM"
if ! ip netns add "$name" 2>/dev/null; then
  echo "netns_run: cannot create a network namespace (needs root and iproute2)" >&2
  exit 1
fi
trap 'ip netns del "$name" 2>/dev/null' EXIT
ip netns exec "$name" ip link set lo up
ip netns exec "$name" "$@"
exit $?
