#!/usr/bin/env bash
# kavelin-cli align on 36 photos of 3000 × 2000 (JPEG quality 92, grain)
# against the imaging library's own thumbnailer reading the same photos to the
# same work size in one process: decoding is the floor alignment stands on.
# Medians of runs taken in turn (A B A B …); prints the ratio and the load.
#   bench/align-speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_align" series "$work/photos" 36 3000 2000
mkdir -p "$work/thumbs"

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

align=() floor=()
for ((i = 0; i < runs; i++)); do
  align+=("$(seconds "$build/kavelin/kavelin-cli" align "$work/photos/series.kvj" -o "$work/aligned.kvj")")
  floor+=("$(seconds vipsthumbnail -s 600x600 -o "$work/thumbs/%s.v" "$work"/photos/*.jpg)")
done
a=$(printf '%s\n' "${align[@]}" | median)
f=$(printf '%s\n' "${floor[@]}" | median)
printf 'kavelin-cli align (36 photos)        %6.2f s\n' "$a"
printf 'vipsthumbnail to 600 px (same photos) %6.2f s\n' "$f"
printf 'ratio                                 %6.2f x\n' "$(echo "$a / $f" | bc -l)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
