#!/usr/bin/env bash
# Peak resident memory of the headless game: the newcomer run alone, then the same run followed
# by 1,000 and by 10,000 frames on the home page. Memory is flat when the last two are within 5 %.
#   bench/memory/headless-rss.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$(realpath "${1:-$root/build/bin}")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/gdt-rss-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Runs newcomer.txt with `frames N` before its final quit; prints the peak in MB.
peak() {
  local frames=$1 script="$tmp/home-$1.txt"
  sed '/^quit$/d' "$root/tests/e2e/newcomer.txt" > "$script"
  [ "$frames" -gt 0 ] && echo "frames $frames" >> "$script"
  echo quit >> "$script"
  GDT_E2E_RSS_FILE="$tmp/rss-$frames" "$root/tests/e2e/run-newcomer.sh" "$bin" "$script" "$tmp/shots-$frames" \
    > "$tmp/log-$frames" 2>&1 || { cat "$tmp/log-$frames" >&2; exit 1; }
  awk '{ printf "%.1f", $1 / 1024 }' "$tmp/rss-$frames"
}

newcomer=$(peak 0)
thousand=$(peak 1000)
tenthousand=$(peak 10000)
echo "newcomer run peak: $newcomer MB"
echo "after 1000 home frames: $thousand MB"
echo "after 10000 home frames: $tenthousand MB"
awk -v a="$thousand" -v b="$tenthousand" 'BEGIN {
  growth = (b - a) / a * 100
  printf "growth 1000 -> 10000 frames: %+.1f %% (%.3f MB per frame)\n", growth, (b - a) / 9000
  exit (growth > 5 || growth < -5) ? 1 : 0 }'
