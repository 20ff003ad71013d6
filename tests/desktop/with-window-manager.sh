#!/usr/bin/env bash
# Runs a command on its own X display (Xvfb) with a real window manager
# (openbox), as a desktop user would have it: window placement, frames, focus
# and keyboard then behave as they do on a desktop, not as offscreen.
#   with-window-manager.sh COMMAND [ARG...]
set -euo pipefail

for _ in $(seq 20); do
  n=$((200 + RANDOM % 500))
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
display=":$n"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
home=$(mktemp -d)
cleanup() {
  kill "${wm:-}" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
# Each wait is for the thing itself; the cap (two minutes) only ends a hang.
up() { for _ in $(seq 2400); do "$@" && return 0; sleep 0.05; done; echo "with-window-manager: $1 never answered" >&2; exit 1; }
up xdpyinfo -display "$display" >/dev/null 2>&1

HOME=$home DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager is up once it names itself on the root window.
named() { xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
up named

DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
