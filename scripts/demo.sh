#!/usr/bin/env bash
# The main job: sets up (packages, build) and runs the kit against its
# embedded defaults: confview on the shipped sample slip.cfg, mibscan against
# a private local agent, and a print job through an LPD port.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" normal
bin="$top/build/bin"

echo "== confview slip/slip.cfg"
"$bin/confview" "$top/slip/slip.cfg"

echo
"$top/snmp/query/demo.sh" "$bin" sys iftab udptab conf

if [ -x "$top/print/demo.sh" ]; then
  echo
  "$top/print/demo.sh" "$bin"
fi
