#!/usr/bin/env bash
# A private LPD server (Debian's lprng) for tests, benchmarks and the demo.
#
#   lpdserver.sh start DIR PORT [QUEUE...]   start lpd on 127.0.0.1:PORT; PORT
#                                            "auto" takes a free one and
#                                            prints it
#   lpdserver.sh stop DIR                    stop the lpd started in DIR
#   lpdserver.sh client DIR CMD [ARGS...]    run an lprng client (lpr, lpq)
#                                            with DIR's configuration
#
# Everything lives in DIR: etc/ (lpd.conf, lpd.perms, printcap), spool/QUEUE/
# (one spool directory per queue, default queue lp), log, lpd.pid. lpd reads
# its configuration only from /etc/lprng, so it runs in a mount namespace of
# its own where DIR/etc is bound over /etc/lprng; nothing outside DIR
# changes. Printing is disabled on every queue, so received jobs stay in the
# spool: the data file dfA<num><host> and lpd's record of the control file,
# hfA<num>, with one "X=value" line per control-file line. Needs root.
set -u
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: lpdserver.sh start DIR PORT [QUEUE...] | stop DIR | client DIR CMD [ARGS...]" >&2
  exit 2
fi
lpd=/usr/sbin/lpd

# Starts lpd in $dir on port $1; 0 once it accepts connections.
start_on() {
  local port=$1
  cat > "$dir/etc/lpd.conf" <<CONF
lpd_port=127.0.0.1%$port
lpd_listen_port=127.0.0.1%$port
printcap_path=$dir/etc/printcap
lpd_printcap_path=$dir/etc/printcap
perms_path=/etc/lprng/lpd.perms
lockfile=$dir/lpd.lock
unix_socket_path=off
user=root
group=root
server_user=root
server_group=root
CONF
  : > "$dir/log"
  unshare --mount --propagation private \
    sh -c 'mount --bind "$1/etc" /etc/lprng && exec "$2" -F -L "$1/log"' lpdserver "$dir" "$lpd" \
    > "$dir/lpd.out" 2>&1 &
  echo $! > "$dir/lpd.pid"
  # Ready once it accepts connections (bounded: 10 s).
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      return 0
    fi
    kill -0 "$(cat "$dir/lpd.pid")" 2>/dev/null || break
    sleep 0.1
  done
  kill "$(cat "$dir/lpd.pid")" 2>/dev/null
  rm -f "$dir/lpd.pid"
  return 1
}

case "$cmd" in
start)
  port=${3:-}
  [ -n "$port" ] || { echo "lpdserver.sh: start needs a port" >&2; exit 2; }
  shift 3
  queues=("$@")
  [ ${#queues[@]} -gt 0 ] || queues=(lp)
  [ -x "$lpd" ] || { echo "lpdserver.sh: $lpd missing (apt-get install lprng)" >&2; exit 1; }
  mkdir -p "$dir/etc" "$dir/spool" || exit 1
  dir=$(cd "$dir" && pwd)
  : > "$dir/etc/printcap"
  for q in "${queues[@]}"; do
    mkdir -p "$dir/spool/$q"
    printf 'printing_disabled=1\n' > "$dir/spool/$q/control.pr"
    printf '%s:sd=%s/spool/%s:lp=/dev/null\n' "$q" "$dir" "$q" >> "$dir/etc/printcap"
  done
  printf 'DEFAULT ACCEPT\n' > "$dir/etc/lpd.perms"
  if [ "$port" != auto ]; then
    start_on "$port" && exit 0
    echo "lpdserver.sh: lpd did not start on port $port" >&2
    cat "$dir/lpd.out" "$dir/log" >&2 2>/dev/null
    exit 1
  fi
  # A port nobody answers on; another one if it is taken meanwhile (5 tries).
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    if start_on "$port"; then
      echo "$port"
      exit 0
    fi
  done
  echo "lpdserver.sh: lpd did not start" >&2
  cat "$dir/lpd.out" "$dir/log" >&2 2>/dev/null
  exit 1
  ;;
stop)
  [ -f "$dir/lpd.pid" ] || exit 0
  pid=$(cat "$dir/lpd.pid")
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  rm -f "$dir/lpd.pid"
  exit 0
  ;;
client)
  shift 2
  dir=$(cd "$dir" && pwd)
  exec unshare --mount --propagation private \
    sh -c 'mount --bind "$1/etc" /etc/lprng && shift && exec "$@"' lpdserver "$dir" "$@"
  ;;
*)
  echo "lpdserver.sh: unknown command $cmd" >&2
  exit 2
  ;;
esac
