#!/usr/bin/env bash
# Plays newcomer.txt against a fresh reference server with freshly generated content.
#   run-newcomer.sh BIN_DIR SCRIPT SCREENSHOT_DIR
# GDT_E2E_DELAY_MS=N holds every reply of the server back N ms (slow network), or only those
# under the path GDT_E2E_DELAY_PATH;
# GDT_E2E_RSS_FILE=FILE writes the game's peak resident memory (KB) there (bench/).
# Everything but the screenshots lives in a temporary folder; the server is stopped on every
# path out of this script.
set -euo pipefail
bin=$(cd "$1" && pwd)
script=$(realpath "$2")
shots=$(realpath -m "$3")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/gdt-e2e-XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$bin/gdt-content" --out "$tmp/content" > "$tmp/content.log" 2>&1 || { cat "$tmp/content.log" >&2; exit 1; }

mkdir -p "$tmp/server" "$tmp/client"
"$bin/gdt-server" --listen 127.0.0.1:0 --test-control --data "$tmp/server" --content "$tmp/content/serve" > "$tmp/server.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/server.log" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  cat "$tmp/server.log" >&2
  echo "e2e: the server did not report its port" >&2
  exit 1
fi

if [ -n "${GDT_E2E_DELAY_MS:-}" ]; then
  curl -sf -d "mode=hang&count=100000&ms=$GDT_E2E_DELAY_MS&path=${GDT_E2E_DELAY_PATH:-}" \
    "http://127.0.0.1:$port/_fault" > /dev/null
fi

rm -rf "$shots"
mkdir -p "$shots"
cd "$shots"
measure=()
[ -n "${GDT_E2E_RSS_FILE:-}" ] && measure=(/usr/bin/time -f %M -o "$GDT_E2E_RSS_FILE")
timeout 600 "${measure[@]}" "$bin/gdt" --headless --autoplay "$script" \
  --resources "$tmp/content/app" \
  --api-url "http://127.0.0.1:$port/gdt" --content-url "http://127.0.0.1:$port/content/" \
  --writable "$tmp/client" --library "$tmp/client"
