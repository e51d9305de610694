#!/bin/sh
# Agent-side helper for the tests: answers GET (-g) and GETNEXT (-n) for a
# few machine-configuration objects below 1.3.6.1.4.1.2.2, in the line format
# of the agent's pass protocol (name, type, value). SET is refused.
# The objects come from the file named by $OV_CONF_DATA (one "name type
# value" a line, sorted by name), or from the built-in list below.
data="${OV_CONF_DATA:-}"
builtin='.1.3.6.1.4.1.2.2.2.1 string Orvane PC 486
.1.3.6.1.4.1.2.2.2.2 integer 16384
.1.3.6.1.4.1.2.2.2.4.1.1 integer 1
.1.3.6.1.4.1.2.2.2.4.1.2 integer 2
.1.3.6.1.4.1.2.2.2.4.2.1 integer 36
.1.3.6.1.4.1.2.2.2.4.2.2 integer 41
.1.3.6.1.4.1.2.2.2.4.3.1 string TokenRing
.1.3.6.1.4.1.2.2.2.4.3.2 string SCSI
.1.3.6.1.4.1.2.2.2.4.4.1 integer 3
.1.3.6.1.4.1.2.2.2.4.4.2 integer 5
.1.3.6.1.4.1.2.2.2.6.1.1 integer 1
.1.3.6.1.4.1.2.2.2.6.2.1 integer 2
.1.3.6.1.4.1.2.2.2.6.3.1 string C:
.1.3.6.1.4.1.2.2.2.6.4.1 integer 320
.1.3.6.1.4.1.2.2.3.1.1 integer 1
.1.3.6.1.4.1.2.2.3.1.2 integer 2
.1.3.6.1.4.1.2.2.3.2.1 string Base system
.1.3.6.1.4.1.2.2.3.2.2 string Network kit
.1.3.6.1.4.1.2.2.3.3.1 string 1993-05-01
.1.3.6.1.4.1.2.2.3.3.2 string 1993-06-12'
mode="$1"
req="$2"
[ "$mode" = "-s" ] && { echo not-writable; exit 0; }
{ if [ -n "$data" ]; then cat "$data"; else printf '%s\n' "$builtin"; fi; } |
awk -v mode="$mode" -v req="$req" '
  # Compares two dotted identifiers numerically: -1, 0 or 1.
  function cmp(a, b,    x, y, n, m, i) {
    n = split(a, x, "."); m = split(b, y, ".")
    for (i = 2; i <= n && i <= m; i++) {
      if (x[i] + 0 < y[i] + 0) return -1
      if (x[i] + 0 > y[i] + 0) return 1
    }
    return n < m ? -1 : n > m ? 1 : 0
  }
  {
    name = $1; type = $2; value = $0
    sub(/^[^ ]+ [^ ]+ /, "", value)
    if ((mode == "-g" && cmp(name, req) == 0) || (mode == "-n" && cmp(name, req) > 0)) {
      print name; print type; print value; exit
    }
  }'
