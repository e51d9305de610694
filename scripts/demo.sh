#!/usr/bin/env bash
# The main job: sets up (packages, build) and runs the kit against its
# embedded defaults: confview on the shipped sample slip.cfg, mibscan against
# a private local agent, and a print job through an LPD port. It says what
# each step does; the set-up's output goes to build/demo-build.log and is
# shown only when the set-up fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
log="$top/build/demo-build.log"
mkdir -p "$top/build"

heading() {
  echo "== $*"
}

heading "Step 1 of 4: setting up (Debian packages from scripts/packages.txt, the build in build/)"
start=$(date +%s)
if ! "$top/scripts/setup.sh" normal > "$log" 2>&1; then
  echo "The set-up failed. The last lines of its log ($log):" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "Ready in $(( $(date +%s) - start )) s; the build's log is in build/demo-build.log."

echo
heading "Step 2 of 4: confview, what the shipped slip/slip.cfg defines"
"$bin/confview" "$top/slip/slip.cfg"

echo
heading "Step 3 of 4: mibscan, MIB-II groups and tables of a private SNMP agent (its machine configuration is test data)"
"$top/snmp/query/demo.sh" "$bin" sys iftab udptab conf

echo
heading "Step 4 of 4: a print job through \\PIPE\\LPD0 to a private LPD server"
"$top/print/demo.sh" "$bin"

echo
heading "Done: every program and server the demo started has been stopped."
