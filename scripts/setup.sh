#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt (only the missing
# ones), then builds one configuration. Usage: scripts/setup.sh [normal|asan|fuzz]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}

mapfile -t pkgs < <(grep -v '^\s*#' "$top/scripts/packages.txt" | awk 'NF {print $1}')
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

jobs=$(nproc)
target=all
case "$kind" in
  normal) dir=build; flags=() ;;
  asan)   dir=build-asan; flags=(-DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF) ;;
  fuzz)   dir=build-fuzz; flags=(-DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF
                                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
          target=fuzzers ;;
  *) echo "usage: $0 [normal|asan|fuzz]" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/$dir" "${flags[@]}" >/dev/null
cmake --build "$top/$dir" -j "$jobs" --target "$target"
