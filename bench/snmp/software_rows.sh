#!/usr/bin/env bash
# Persistent agent-side helper of the benchmark (the agent's pass_persist
# protocol): serves the software table below 1.3.6.1.4.1.2.2.3 with
# $OV_BENCH_ROWS rows (default 2000) of three columns: index, description,
# time of installation. Answers are computed, not searched, so the helper
# costs the same for every row.
rows=${OV_BENCH_ROWS:-2000}
prefix=.1.3.6.1.4.1.2.2

value() {  # column row
  case $1 in
    1) printf '%s\ninteger\n%d\n' "$prefix.3.$1.$2" "$2" ;;
    2) printf '%s\nstring\npackage-%05d\n' "$prefix.3.$1.$2" "$2" ;;
    3) printf '%s\nstring\n1993-05-%02d\n' "$prefix.3.$1.$2" "$(( $2 % 28 + 1 ))" ;;
  esac
}

# Splits a name below the prefix into the global arcs a b c (missing ones 0);
# returns 1 for a name not below the prefix.
split() {
  local rest=${1#"$prefix"}
  [ "$rest" != "$1" ] || return 1
  IFS=. read -r _ a b c _ <<<"$rest"
  a=${a:-0}; b=${b:-0}; c=${c:-0}
}

next() {
  if ! split "$1"; then
    [[ "$1" < "$prefix" ]] && { value 1 1; return; }
    echo NONE; return
  fi
  if [ "$a" -lt 3 ]; then value 1 1; return; fi
  if [ "$a" -gt 3 ] || [ "$b" -gt 3 ]; then echo NONE; return; fi
  if [ "$b" -eq 0 ]; then value 1 1; return; fi
  if [ "$c" -lt "$rows" ]; then value "$b" $(( c + 1 )); return; fi
  if [ "$b" -lt 3 ]; then value $(( b + 1 )) 1; return; fi
  echo NONE
}

get() {
  if split "$1" && [ "$a" -eq 3 ] && [ "$b" -ge 1 ] && [ "$b" -le 3 ] && [ "$c" -ge 1 ] && [ "$c" -le "$rows" ] &&
     [ "$1" = "$prefix.3.$b.$c" ]; then
    value "$b" "$c"
  else
    echo NONE
  fi
}

while read -r cmd; do
  case $cmd in
    PING) echo PONG ;;
    get) read -r oid; get "$oid" ;;
    getnext) read -r oid; next "$oid" ;;
    set) read -r _; read -r _; echo not-writable ;;
    *) exit 0 ;;
  esac
done
