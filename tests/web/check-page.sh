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

# A project NAME.kvj of COUNT photos NAME0.jpg..., each drawn by `DRAW i FILE`.
photo_project() {
  local name=$1 count=$2 draw=$3 i
  printf '[project]\r\nitemCount=%d\r\n' "$count" > "$work/$name.kvj"
  for i in $(seq 0 $((count - 1))); do
    "$draw" "$i" "$work/$name$i.jpg"
    printf '[projectItem%d]\r\nname=%s\r\n' "$i" "$work/$name$i.jpg" >> "$work/$name.kvj"
  done
}

# Eight photos of a bar moving across the picture, and their project: wider
# than 4:3 (the frames are 5:3), so a box that kept its own shape would show.
moving_bar() {
  convert -size 400x240 xc:'#d8dce4' -fill '#b03a2e' -draw "rectangle $((20 + $1 * 35)),40 $((60 + $1 * 35)),200" \
    -quality 92 "$2"
}
photo_project p 8 moving_bar

# Each page runs in real time until it has its answer; the driver's cap only
# ends a hang.
page() { python3 "$here/drive.py" "$@"; }
# A page under the server that must answer PASS, with its label.
expect_pass() {
  local result
  result=$(page "http://127.0.0.1:$port/$2" || true)
  echo "$1: $result"
  case "$result" in PASS*) ;; *) status=1 ;; esac
}
# A page set of a project in a design found below, at a width.
export_page() {
  "$cli" export page "$1" "$2" --theme "$some_theme" --design "$some_design" --width "$3" >/dev/null 2>&1
}

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$here/serve.py" "$port" "$work" >/dev/null 2>&1 &
server=$!
# Up when it answers; a server that never comes up fails the pages below.
for _ in $(seq 600); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done

status=0
pages=0
while IFS=$'\t' read -r theme design; do
  name="page-$theme-$design"
  mkdir -p "$work/$name"
  "$cli" export page "$work/p.kvj" "$work/$name" --theme "$theme" --design "$design" --width 300 >/dev/null 2>&1
  cp "$here/harness.html" "$work/$name/"
  result=$(page "http://127.0.0.1:$port/$name/harness.html" || true)
  echo "$theme / $design: $result"
  pages=$((pages + 1))
  some_theme=$theme some_design=$design
  case "$result" in PASS*) ;; *) status=1 ;; esac
done < <("$cli" designs | awk '/^[^ ]/ { theme = $0 } /^  / && !/not installed/ { sub(/^  /, ""); print theme "\t" $0 }')
[ "$pages" -gt 0 ] || { echo "no designs installed"; exit 1; }

# Page sets of WebP and AVIF frames: the same viewer reads their description,
# draws the first frame and turns, as with the data file.
for frames in webp avif; do
  mkdir -p "$work/frames-$frames"
  "$cli" export page "$work/p.kvj" "$work/frames-$frames" --theme "$some_theme" --design "$some_design" --width 300 \
    --frames "$frames" >/dev/null 2>&1
  [ -f "$work/frames-$frames/kavframes.txt" ] && [ ! -f "$work/frames-$frames/kavdata.swf" ] ||
    { echo "$frames frames: no description, or a data file beside it"; status=1; }
  cp "$here/harness.html" "$work/frames-$frames/"
  expect_pass "$frames frames" "frames-$frames/harness.html"
done
mkdir -p "$work/frames-webp/viewer"
cp "$here/../../web/viewer/"*.js "$work/frames-webp/viewer/"
cp "$here/frameset.html" "$work/frames-webp/"
expect_pass "picture frames' description" frames-webp/frameset.html

# Over a slow link the first frame shows, and turns, before the data file is in.
mkdir -p "$work/slow"
export_page "$work/p.kvj" "$work/slow" 800
cp "$here/streaming.html" "$work/slow/"
expect_pass streaming slow/streaming.html

# A shop page of its own with the page set's embed.html pasted twice (the second
# far below, with its own data file): both turntables work, the second loads
# only when scrolled near.
{
  echo '<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>shop</title></head><body>'
  echo '<h1>商品</h1><div style="max-width: 480px">'
  cat "$work/slow/embed.html"
  echo '</div><div style="height: 5000px"></div><div style="max-width: 480px">'
  sed 's/kavdata\.swf/kavdata2.swf/' "$work/slow/embed.html"
  echo '</div><pre id="result">RUNNING</pre><script>'
  cat "$here/shop-check.js"
  echo '</script></body></html>'
} > "$work/slow/shop.html"
cp "$work/slow/kavdata.swf" "$work/slow/kavdata2.swf"
expect_pass "two embedded turntables, the second lazy" slow/shop.html

# Rows: two rows of four photos (the first red, the second blue) turn and tilt.
mkdir -p "$work/rows"
row_photo() {
  local colour='#b03a2e'
  [ "$1" -ge 4 ] && colour='#2e4fb0'
  convert -size 400x240 xc:"$colour" -fill '#f0f0f0' -draw "rectangle $((40 + ($1 % 4) * 60)),60 $((80 + ($1 % 4) * 60)),180" \
    -quality 92 "$2"
}
photo_project rows 8 row_photo
sed -i 's/^itemCount=8\r$/itemCount=8\r\nrowCount=2\r/' "$work/rows.kvj"
grep -q rowCount "$work/rows.kvj" || { echo "rows: the project has no rows"; status=1; }
export_page "$work/rows.kvj" "$work/rows" 400
cp "$here/rows.html" "$work/rows/"
expect_pass "rows turn and tilt" rows/rows.html

# Hotspots: two rows of twelve photos, a dark dot going round on the first
# row's turn; a hotspot keyed on four of them (hidden on 4 and 5) must sit on
# the dot on every frame, in the data file's page and in a WebP page alike.
# (A point is where it is on the picture's plane; the drawing tool's
# coordinates are pixel centres, half a pixel in.)
spot_photo() {
  local x y
  x=$(python3 -c "import math; print(round(200 + 110 * math.sin(2 * math.pi * ($1 % 12) / 12) - 0.5, 2))")
  y=$(python3 -c "import math; print(round(120 + 25 * math.cos(2 * math.pi * ($1 % 12) / 12) - 0.5, 2))")
  convert -size 400x240 xc:'#d8dce4' -fill black -draw "translate $x,$y circle 0,0 6,0" -quality 92 "$2"
}
photo_project spots 24 spot_photo
keys=$(python3 -c "import math; print(';'.join('%d:%.3f:%.3f' % (i, 200 + 110 * math.sin(2 * math.pi * i / 12),
  120 + 25 * math.cos(2 * math.pi * i / 12)) for i in (0, 3, 6, 9)) + ';4:hidden')")
sed -i 's/^itemCount=24\r$/itemCount=24\r\nrowCount=2\r/' "$work/spots.kvj"
printf '[hotspots]\r\ncount=2\r\n[hotspot0]\r\nlabel=取っ手 "A" <b>\r\nlink=https://example.com/a?b=1&c=2\r\npoints=%s\r\n' \
  "$keys" >> "$work/spots.kvj"
printf '[hotspot1]\r\nlabel=lid\r\nlink=javascript:alert(1)\r\npoints=0:200:120\r\n' >> "$work/spots.kvj"
for frames in jpeg webp; do
  mkdir -p "$work/spots-$frames"
  "$cli" export page "$work/spots.kvj" "$work/spots-$frames" --theme "$some_theme" --design "$some_design" --width 360 \
    --frames "$frames" >/dev/null 2>&1 || { echo "spots: the $frames export failed"; status=1; }
  sed "s/kavdata.swf/$([ $frames = jpeg ] && echo kavdata.swf || echo kavframes.txt)/" "$here/spots.html" \
    > "$work/spots-$frames/spots.html"
  expect_pass "hotspots follow the turn ($frames frames)" "spots-$frames/spots.html"
done

# Deep zoom: photos with fine grain, a pyramid per frame; zoomed to 3x the
# viewer fetches only the tiles in view.
mkdir -p "$work/zoom"
grain_photo() { convert -size 2400x1600 xc:'#b8a890' -seed "$1" +noise Gaussian -blur 0x1 -quality 92 "$2"; }
photo_project zoom 3 grain_photo
"$cli" export page "$work/zoom.kvj" "$work/zoom" --theme "$some_theme" --design "$some_design" --width 600 \
  --zoom-width 3000 >/dev/null 2>&1 || { echo "zoom: the export failed"; status=1; }
printf '{"f000": %d}\n' "$(find "$work/zoom/kavzoom_tiles/f000_files" -name '*.jpg' -printf '%s\n' | awk '{s += $1} END {print s}')" \
  > "$work/zoom/pyramid.json"
cp "$here/zoom.html" "$work/zoom/"
expect_pass "deep zoom" zoom/zoom.html

# A transparent backdrop: WebP frames with alpha, the canvas see-through around the bar.
mkdir -p "$work/seethrough"
"$cli" export page "$work/p.kvj" "$work/seethrough" --theme "$some_theme" --design "$some_design" --width 400 \
  --frames webp --backdrop transparent >/dev/null 2>&1 || { echo "seethrough: the export failed"; status=1; }
cp "$here/seethrough.html" "$work/seethrough/"
expect_pass "transparent backdrop" seethrough/seethrough.html

# Large frames, more than the viewer keeps decoded: a turn through all of them
# draws each frame's own picture, and no more than the window stays decoded.
mkdir -p "$work/window"
grey_level() { convert -size 1200x720 "xc:rgb($(($1 * 10)),$(($1 * 10)),$(($1 * 10)))" -quality 92 "$2"; }
photo_project window 24 grey_level
export_page "$work/window.kvj" "$work/window" 1200
cp "$here/window.html" "$work/window/"
expect_pass "decode window" window/window.html
# The same turn with the viewer's own modules, loaded as a browser loads modules:
# what the one shipped file is built from works as it stands.
mkdir -p "$work/window/viewer"
cp "$here/../../web/viewer/"*.js "$work/window/viewer/"
sed 's|<script src="kavzoom.js"></script>|<script type="module" src="viewer/tail.js"></script>|' "$here/window.html" \
  > "$work/window/modules.html"
grep -q 'type="module"' "$work/window/modules.html" || { echo "the modules page was not made"; status=1; }
expect_pass "decode window, from the modules" window/modules.html

# Opened from disk the page must say that it needs a web server: the answer is
# the viewer's failure message once it shows.
first=$(ls -d "$work"/page-*/ | head -1)
said=$(page "file://${first}kavzoom.html" \
  '(function () { var r = document.querySelector(".kz-failed"); return r ? r.textContent : null; })()' || true)
case "$said" in
  *"Webサーバーから開いてください"*) echo "opened from disk: the page asks for a web server" ;;
  *) echo "opened from disk: no readable message: $said"; status=1 ;;
esac
# Hostile data files end in the "broken" message, not a frozen tab: 65,535
# placements over 20,000 frames, the most depths under 200,000 frame ends,
# 20,000 pictures, a compressed file inflating past its stated length towards
# 400 MB, and one stating 1 GiB.
mkdir -p "$work/hostile"
cp "$here/hostile.html" "$build/kavelin/kavzoom/kavzoom.js" "$work/hostile/"
python3 - "$work/hostile" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
def tag(code, body):
    return struct.pack("<H", (code << 6) | 0x3f) + struct.pack("<I", len(body)) + body if len(body) >= 0x3f \
        else struct.pack("<H", (code << 6) | len(body)) + body
head = bytes([0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0, 0x00]) + struct.pack("<HH", 12 << 8, 1)
def movie(sig, body, stated=None):
    whole = head + body + tag(0, b"")
    return sig + bytes([6]) + struct.pack("<I", stated if stated else 8 + len(whole)) + whole
places = b"".join(tag(26, bytes([0x02]) + struct.pack("<HH", d, 1)) for d in range(1, 65536))
open(out + "/many.swf", "wb").write(movie(b"FWS", places + tag(1, b"") * 20000))
# The most depths allowed, then frame ends past the tag limit: each frame end
# must not look at every depth again.
deep = b"".join(tag(26, bytes([0x02]) + struct.pack("<HH", d, 1)) for d in range(1, 4097))
open(out + "/depths.swf", "wb").write(movie(b"FWS", deep + tag(1, b"") * 200000))
# Twenty thousand tiny pictures: refused past the cap, each costing the same.
pictures = b"".join(tag(21, struct.pack("<H", i) + b"\xff") for i in range(1, 20001))
open(out + "/pictures.swf", "wb").write(movie(b"FWS", pictures))
z = zlib.compressobj(9)
bomb = z.compress(head)
# Tags of a megabyte each that no reader knows: only the stated length stops it.
chunk = tag(777, bytes(1 << 20))
for _ in range(400):
    bomb += z.compress(chunk)
bomb += z.flush()
open(out + "/bomb.swf", "wb").write(b"CWS" + bytes([6]) + struct.pack("<I", 64 << 20) + bomb)
open(out + "/liar.swf", "wb").write(b"CWS" + bytes([6]) + struct.pack("<I", 1 << 30) + bomb)
PY
# The mobile export's file in the page viewer: named as a phone movie, no hint.
mkdir -p "$work/phone"
"$cli" export mobile "$work/p.kvj" "$work/phone/kavmobile.swf" >/dev/null 2>&1 || echo "the mobile export failed"
cp "$here/phone.html" "$build/kavelin/kavzoom/kavzoom.js" "$work/phone/"
expect_pass "phone movie" phone/phone.html
# The reader against the table of cases the C++ reader is checked with.
cp "$here/reader.html" "$here/../swf/reader-cases.txt" "$work/hostile/"
cp -r "$work/window/viewer" "$work/hostile/"
expect_pass "reader cases" hostile/reader.html
expect_pass "hostile data files" hostile/hostile.html
exit $status
