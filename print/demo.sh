#!/usr/bin/env bash
# A print job from end to end: starts a private LPD server (lprng, on a
# loopback port, spool and configuration in a scratch directory) and the
# relay daemon jobrelayd, installs the port \PIPE\LPD0, configures it for
# that server, prints a sample file with `orvane-spooler print`, shows what the
# server's spool holds, prints once more to a server that is down (the
# error dialog, answered by a script), and stops what it started.
#   print/demo.sh [bin-dir]        (default: build/bin of the work tree)
# Needs root (lpd runs in a mount namespace of its own) and lprng.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build/bin}
lpdctl="$top/peers/lpdserver/lpdserver.sh"
work=$(mktemp -d /tmp/printdemo-XXXXXX)
relay_pid=""
cleanup() {
  if [ -n "$relay_pid" ]; then
    kill "$relay_pid" 2>/dev/null || true
    wait "$relay_pid" 2>/dev/null || true
  fi
  "$lpdctl" stop "$work/lpd" || true
  rm -rf "$work"
}
trap cleanup EXIT

# Everything the kit keeps goes into the scratch directory.
export ORVANE_RUNTIME_DIR="$work/run" ORVANE_PROFILE="$work/system.prf"
port='\PIPE\LPD0'
lpd_port=$("$lpdctl" start "$work/lpd" auto lp)
echo "-- A private LPD server listens on 127.0.0.1:$lpd_port with the queue lp."

echo "-- jobrelayd, the relay daemon, serves $port."
"$bin/jobrelayd" -P "$port" -p "$work/jobrelayd.pid" 2>> "$work/jobrelayd.log" &
relay_pid=$!
for _ in $(seq 1 50); do
  [ -f "$work/jobrelayd.pid" ] && break
  sleep 0.1
done

echo "-- The port is installed (orvane-spooler install) and pointed at that server (lpdconfig);"
echo "   the spooler's first ports (orvane-spooler list):"
"$bin/orvane-spooler" install "$port"
"$bin/lpdconfig" "$port" server="127.0.0.1:$lpd_port" printer=lp \
  source=demo-host user=demo mailto=demo class=DEMO flags=0x03 'control=Jkit demo job'
"$bin/orvane-spooler" list | sed -n 1,3p

sample="$work/sample.txt"
printf 'Hello from the Orvane kit.\nThis page went spooler -> port driver -> jobrelayd -> LPD.\n' > "$sample"
echo
echo "-- A sample file printed through the port (orvane-spooler print $port FILE):"
"$bin/orvane-spooler" print "$port" "$sample"
cat "$work/jobrelayd.log"

echo
echo "-- What the LPD server received, from its spool directory:"
# lpd files the job after the connection ends and writes its record in
# steps: wait until the record is there and stays as it is (5 s at most).
last=""
for _ in $(seq 1 50); do
  now=$(cat "$work/lpd/spool/lp"/hfA* 2>/dev/null || true)
  [ -n "$now" ] && [ "$now" = "$last" ] && break
  last=$now
  sleep 0.1
done
for f in "$work/lpd/spool/lp"/dfA*; do
  echo "   data file $(basename "$f"):"
  sed 's/^/     /' "$f"
done
for f in "$work/lpd/spool/lp"/hfA*; do
  echo "   control lines as lpd keeps them, $(basename "$f"):"
  grep -E '^[A-Z]=' "$f" | sed 's/^/     /'
done

# The same port pointed at a server that is down: jobrelayd reports the
# failure, the driver shows its error dialog (answered here by a script
# that prints the dialog and presses Cancel) and the job ends.
down_port=1  # nothing listens there on an ordinary machine
"$bin/lpdconfig" "$port" server="127.0.0.1:$down_port" > /dev/null
printf 'dialog 100\ndump\nclick 2\n' > "$work/answers"
echo
echo "-- The same job with the server down (127.0.0.1:$down_port): the driver's error"
echo "   dialog, answered by a script that shows it and presses Cancel:"
: > "$work/jobrelayd.log"
ORVANE_USER_SCRIPT="$work/answers" "$bin/orvane-spooler" print "$port" "$sample" || true
cat "$work/jobrelayd.log"
