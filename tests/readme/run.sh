#!/usr/bin/env bash
# Runs the example blocks of README.md as a newcomer types them: every
# ```sh block under "Using the programs", in order, each as one bash script
# that stops at its first failing command, from a scratch copy of the work
# tree whose build/ is the build under test. Profile, desktop store, runtime
# directory and HOME are scratch ones, so nothing of the machine's is used.
#
# An HTML comment line just before a block says what the block needs:
#   <!-- readme-test: keys=TEXT -->  a console: runs under a pseudo-terminal,
#                                    TEXT (printf escapes) typed after 2 s
#   <!-- readme-test: agent -->      an SNMP agent on 127.0.0.1: a private
#                                    snmpd in a network namespace of its own
#   <!-- readme-test: netns -->      UDP port 161: a network namespace
#   <!-- readme-test: lpd -->        an LPD server on 127.0.0.1:515 with queue
#                                    lp: a private lprng in a namespace
#   <!-- readme-test: root -->       root (the block makes its own namespaces)
#   <!-- readme-test: display -->    Xvfb (the block starts it)
# Any of them may end in " expect=TEXT": the block's output must hold TEXT.
# Blocks needing root or a tool that is missing are skipped with a line
# naming it (exit 77 when any was), and fail under CI=true.
#
#   tests/readme/run.sh [BUILD-DIR] [README]   (default: build, README.md)
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
readme=${2:-$top/README.md}
block_timeout=120

scratch=$(mktemp -d /tmp/ovreadme-XXXXXX)
feeder=""
block_pid=""
cleanup() {
  [ -n "$block_pid" ] && kill -- "-$block_pid" 2>/dev/null
  [ -n "$feeder" ] && kill "$feeder" 2>/dev/null
  [ -d "$scratch/lpd" ] && "$top/peers/lpdserver/lpdserver.sh" stop "$scratch/lpd" >/dev/null 2>&1
  [ -n "${OVTEST_KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# The work tree as the README sees it: the sources, and build/ = the build.
mkdir -p "$scratch/tree" "$scratch/home" "$scratch/prf" "$scratch/blocks"
for entry in "$top"/* "$top"/.[!.]*; do
  name=$(basename "$entry")
  case "$name" in build|build-*|.git|'.[!.]*') continue ;; esac
  ln -s "$entry" "$scratch/tree/$name"
done
ln -s "$build" "$scratch/tree/build"

export HOME="$scratch/home"
export ORVANE_RUNTIME_DIR="$scratch/run" ORVANE_PROFILE="$scratch/prf/system.prf"
export ORVANE_DESKTOP="$scratch/prf/desktop.db" ORVANE_DISPLAY=none
unset XDG_DATA_HOME DISPLAY ORVANE_HELP ORVANE_USER_SCRIPT ORVANE_DKLIBPATH ORVANE_DRIVER_PATH \
      ORVANE_X11_DUMP HOSTTERM_CLIENT ETC LD_LIBRARY_PATH ORVANE_COM2

# Splits the README's blocks into files NNN.sh, each with NNN.need.
awk -v out="$scratch/blocks" '
  /^## / { inUse = ($0 == "## Using the programs") }
  /^<!-- readme-test: .* -->$/ { need = $0; sub(/^<!-- readme-test: /, "", need); sub(/ -->$/, "", need); next }
  inUse && /^```sh$/ { n++; file = sprintf("%s/%03d.sh", out, n); printf "%s\n", need > (file ".need"); inBlock = 1; next }
  inBlock && /^```$/ { inBlock = 0; close(file); close(file ".need"); need = ""; next }
  inBlock { print > file; next }
  /^```/ { need = "" }
' "$readme"

is_root() { [ "$(id -u)" -eq 0 ]; }
have() { command -v "$1" >/dev/null 2>&1; }

in_netns="$top/tests/tools/netns_run.sh"   # runs a command in a namespace of its own
# The private agent of an "agent" block, started inside its namespace.
cat > "$scratch/with_agent.sh" <<'EOF'
#!/usr/bin/env bash
set -u
work=$1; shift
mkdir -p "$work"
cat > "$work/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:161
rocommunity public 127.0.0.1
CONF
SNMP_PERSISTENT_DIR="$work/persist" MIBS= /usr/sbin/snmpd -f -Lf "$work/snmpd.log" -C -c "$work/snmpd.conf" &
agent=$!
for _ in $(seq 100); do
  MIBS= snmpget -v1 -c public -t 0.1 -r 0 127.0.0.1 1.3.6.1.2.1.1.3.0 >/dev/null 2>&1 && break
  sleep 0.1
done
"$@"
status=$?
kill "$agent"; wait "$agent" 2>/dev/null
exit $status
EOF
# The private LPD server of an "lpd" block.
cat > "$scratch/with_lpd.sh" <<EOF
#!/usr/bin/env bash
set -u
"$top/peers/lpdserver/lpdserver.sh" start "$scratch/lpd" 515 lp >/dev/null || exit 1
"\$@"
status=\$?
"$top/peers/lpdserver/lpdserver.sh" stop "$scratch/lpd" >/dev/null 2>&1
exit \$status
EOF
chmod +x "$scratch/with_agent.sh" "$scratch/with_lpd.sh"

passed=0 failed=0 skipped=0
missing() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL $name: missing prerequisite: $1"
    failed=$((failed + 1))
  else
    echo "SKIP $name: missing prerequisite: $1"
    skipped=$((skipped + 1))
  fi
}

for block in "$scratch"/blocks/*.sh; do
  name="README block $(basename "$block" .sh) ($(grep -m1 -v '^#' "$block" | cut -c1-60))"
  need=$(cat "$block.need")
  expect=""
  if [[ "$need" == *expect=* ]]; then
    expect=${need#*expect=}
    need=${need%expect=*}
    need=${need% }
  fi
  run=(bash -e -o pipefail "$block")
  case "$need" in
    "") ;;
    keys=*)
      have script || { missing "script (util-linux)"; continue; }
      run=(script -qefc "bash -e -o pipefail $block" /dev/null) ;;
    agent)
      is_root && have /usr/sbin/snmpd && have snmpget || { missing "root, snmpd and snmpget"; continue; }
      run=("$in_netns" "$scratch/with_agent.sh" "$scratch/agent" "${run[@]}") ;;
    netns)
      is_root || { missing "root (a network namespace)"; continue; }
      run=("$in_netns" "${run[@]}") ;;
    lpd)
      is_root && have /usr/sbin/lpd || { missing "root and lprng"; continue; }
      run=("$in_netns" "$scratch/with_lpd.sh" "${run[@]}") ;;
    root)
      is_root || { missing "root"; continue; }
      ;;
    display)
      have Xvfb || { missing "Xvfb"; continue; }
      # The README names a fixed display: runs of other build trees wait
      # for it in turn. In a sanitizer build the toolkit's and font
      # libraries' caches are not the kit's leaks (as in tests/x11).
      run=(flock /tmp/ovreadme-display.lock env -u ORVANE_DISPLAY
           "LSAN_OPTIONS=suppressions=$top/tests/x11/lsan.supp:print_suppressions=0" "${run[@]}") ;;
    *) echo "FAIL $name: unknown need \"$need\""; failed=$((failed + 1)); continue ;;
  esac
  log="$block.log"
  input=/dev/null
  if [[ "$need" == keys=* ]]; then
    # The keys come after the program had time to start; the feeder keeps
    # its end open until the block ends, so the terminal sees no end of input.
    rm -f "$scratch/keys"; mkfifo "$scratch/keys"
    (sleep 2; printf "${need#keys=}"; exec sleep "$block_timeout") > "$scratch/keys" &
    feeder=$!
    input="$scratch/keys"
  fi
  # timeout leads a process group of its own: what the block left running
  # (a daemon started before a failing line) is ended with it.
  (cd "$scratch/tree" && exec timeout -k 5 "$block_timeout" "${run[@]}") < "$input" > "$log" 2>&1 &
  block_pid=$!
  wait "$block_pid"
  status="exit $?"
  kill -- "-$block_pid" 2>/dev/null
  block_pid=""
  if [ -n "$feeder" ]; then
    kill "$feeder" 2>/dev/null; wait "$feeder" 2>/dev/null; feeder=""
  fi
  # A scripted user's refused line leaves a dialog filled in otherwise than
  # the block says, even when the program ends well.
  if [ "$status" = "exit 0" ] && grep -q ': refused: ' "$log"; then
    status="a scripted user's line was refused"
  fi
  if [ "$status" = "exit 0" ] && [ -n "$expect" ] && ! grep -qF -- "$expect" "$log"; then
    status="its output lacks \"$expect\""
  fi
  if [ "$status" = "exit 0" ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: $status; the block:"
    sed 's/^/    | /' "$block"
    echo "  its output (last 30 lines):"
    tail -n 30 "$log" | sed 's/^/    > /'
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || exit 1
[ "$skipped" -eq 0 ] || exit 77
exit 0
