#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user's machine gets:
# programs and data side by side, working links, the desktop's entries, and
# sample projects whose photos are where they say.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
fail() { echo "check-install: $*" >&2; exit 1; }
for f in kavelin libkavbrowser.so pixlotte regwell folderpop kavelin-cli jpeg2swf swfcombine template_m/kavmobile.swf help/index.html samples/giftbox.kvj samples/can.kvj; do
  [ -e "$prefix/lib/kavelin/$f" ] || fail "missing lib/kavelin/$f"
done
for l in kavelin pixlotte kavelin-cli; do
  [ "$(readlink "$prefix/bin/$l")" = "../lib/kavelin/$l" ] || fail "bin/$l is not a link into lib/kavelin"
done
grep -qx 'MimeType=application/x-kavelin-project;' "$prefix/share/applications/kavelin.desktop" || fail "desktop entry"
grep -qx 'Exec=kavelin %f' "$prefix/share/applications/kavelin.desktop" || fail "desktop entry Exec"
grep -q '<glob pattern="\*.kvj"/>' "$prefix/share/mime/packages/kavelin.xml" || fail "mime package"
[ -e "$prefix/share/icons/hicolor/scalable/apps/kavelin.svg" ] || fail "icon"
# Started through its link, the tool finds the installed samples, and every photo exists.
for s in giftbox can; do
  json=$("$prefix/bin/kavelin-cli" project --json "$prefix/lib/kavelin/samples/$s.kvj")
  [ "$(grep -c '"exists": true' <<< "$json")" = 36 ] || fail "$s: photos missing at the installed place"
  grep -q "\"path\": \"$prefix/lib/kavelin/samples/$s/" <<< "$json" || fail "$s: photos not named under the prefix"
done
echo "check-install: ok"
