#!/usr/bin/env bash
# Exports a page set of every installed design, serves it over HTTP and checks
# in headless Chromium that the viewer draws the first frame and turns on a
# drag without page errors; the same page opened from disk must say that it
# needs a web server.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
cli=$build/kavelin/kavelin-cli
work=$(mktemp -d)
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

if ! command -v chromium >/dev/null; then echo "chromium is missing (scripts/install-deps)"; exit 1; fi

# Eight photos of a bar moving across the picture, and their project.
printf '[project]\r\nitemCount=8\r\n' > "$work/p.kvj"
for i in 0 1 2 3 4 5 6 7; do
  convert -size 320x240 xc:'#d8dce4' -fill '#b03a2e' -draw "rectangle $((20 + i * 35)),40 $((60 + i * 35)),200" \
    -quality 92 "$work/p$i.jpg"
  printf '[projectItem%d]\r\nname=%s\r\n' "$i" "$work/p$i.jpg" >> "$work/p.kvj"
done

chrome() {
  timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile-$RANDOM" --virtual-time-budget=8000 --dump-dom "$1" 2>/dev/null
}

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done

status=0
pages=0
while IFS=$'\t' read -r theme design; do
  name="page-$theme-$design"
  mkdir -p "$work/$name"
  "$cli" export page "$work/p.kvj" "$work/$name" --theme "$theme" --design "$design" --width 300 >/dev/null 2>&1
  cp "$here/harness.html" "$work/$name/"
  result=$(chrome "http://127.0.0.1:$port/$name/harness.html" | sed -n 's/.*<pre id="result">\([^<]*\)<.*/\1/p')
  echo "$theme / $design: $result"
  pages=$((pages + 1))
  case "$result" in PASS*) ;; *) status=1 ;; esac
done < <("$cli" designs | awk '/^[^ ]/ { theme = $0 } /^  / && !/not installed/ { sub(/^  /, ""); print theme "\t" $0 }')
[ "$pages" -gt 0 ] || { echo "no designs installed"; exit 1; }

first=$(ls -d "$work"/page-*/ | head -1)
if chrome "file://${first}kavzoom.html" | grep -q "Webサーバーから開いてください"; then
  echo "opened from disk: the page asks for a web server"
else
  echo "opened from disk: no readable message"; status=1
fi
exit $status
