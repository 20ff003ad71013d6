#!/usr/bin/env bash
# Start-up of a program's window as a user sees it: the time from exec until
# its window is mapped on an X display, and the program's resident memory at
# that moment. With a second binary, both run in turn, A B A B, and the ratio
# of the medians is printed.
#   bench/program-startup.sh TITLE PROGRAM [OTHER_PROGRAM] [RUNS]
set -euo pipefail
title=$1
a=$2
b=${3:-}
runs=${4:-7}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

home=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT

# One start: prints "milliseconds resident_kb".
one() {
  local program=$1 start pid rss
  start=$(date +%s%N)
  HOME=$home XDG_RUNTIME_DIR=$home DISPLAY=$display "$program" >/dev/null 2>&1 &
  pid=$!
  until xwininfo -display "$display" -root -tree 2>/dev/null | grep -q "$title"; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window showed" >&2; return 1; }
    sleep 0.005
  done
  local now
  now=$(date +%s%N)
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$(((now - start) / 1000000)) $rss"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -a ta=() ma=() tb=() mb=()
one "$a" >/dev/null  # warm the page cache
[ -z "$b" ] || one "$b" >/dev/null
for _ in $(seq "$runs"); do
  read -r t m < <(one "$a"); ta+=("$t"); ma+=("$m")
  if [ -n "$b" ]; then read -r t m < <(one "$b"); tb+=("$t"); mb+=("$m"); fi
done
mta=$(printf '%s\n' "${ta[@]}" | median)
mma=$(printf '%s\n' "${ma[@]}" | median)
echo "A $a: window after ${mta} ms (median of $runs), resident $((mma / 1024)) MB"
if [ -n "$b" ]; then
  mtb=$(printf '%s\n' "${tb[@]}" | median)
  mmb=$(printf '%s\n' "${mb[@]}" | median)
  echo "B $b: window after ${mtb} ms (median of $runs), resident $((mmb / 1024)) MB"
  echo "A/B: time $(echo "scale=2; $mta / $mtb" | bc), memory $(echo "scale=2; $mma / $mmb" | bc)"
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
