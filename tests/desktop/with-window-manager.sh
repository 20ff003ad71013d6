#!/usr/bin/env bash
# Runs a command on its own X display (Xvfb) with a real window manager
# (openbox), as a desktop user would have it: window placement, frames, focus
# and keyboard then behave as they do on a desktop, not as offscreen.
#   with-window-manager.sh COMMAND [ARG...]
set -euo pipefail

work=$(mktemp -d)
cleanup() {
  kill "${wm:-}" 2>/dev/null || true
  kill "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a display nobody uses and says which once it is ready, so
# two runs at once never meet on one display.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
number=""
# Each wait is for the thing itself; the cap (two minutes of wall time) only ends a hang.
read -r -t 120 number <"$work/display" || true
[ -n "$number" ] || { echo "with-window-manager: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=":$number"

mkdir -p "$work/home"
HOME=$work/home DISPLAY=$display openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# The manager is up once it names itself on the root window.
until xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  if ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -ge 120 ]; then
    echo "with-window-manager: openbox did not start"; cat "$work/openbox.log"; exit 1
  fi
  sleep 0.05
done

DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
