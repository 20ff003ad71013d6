#!/usr/bin/env bash
# The editor's resident memory through a session, on an X display with a
# window manager: idle, 36 photos of 6000 × 4000 imported, deleted, exported,
# the design dialog open and closed. The photos are the export benchmark's.
#   bench/editor-memory.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
"$build/bench/bench_export" make "$build/bench-data/export" 36 >/dev/null 2>&1
tests/desktop/with-window-manager.sh "$build/kavelin/bench_editor_memory" "$build/bench-data/export"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
