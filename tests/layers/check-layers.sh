#!/usr/bin/env bash
# The house's layers, read from the includes: a core unit of the editor never
# includes a window unit; a subsystem's windows never reach the window shell
# (editor/ui); the shared folders never reach the programs built on them.
# Prints each include that runs back up, and fails when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
bad=0
refuse() {  # FILES-GLOB... -- PATTERN REASON
  local pattern=$1 reason=$2
  shift 2
  local hits
  hits=$(grep -HnE "^#include \"($pattern)" "$@" 2>/dev/null || true)
  if [[ -n $hits ]]; then
    echo "$reason:"
    echo "$hits" | sed 's/^/  /'
    bad=1
  fi
}
shopt -s nullglob
for sub in editor/*/; do
  sub=${sub%/}
  [[ $sub == editor/ui ]] && continue
  core=("$sub"/*.h "$sub"/*.cpp)
  windows=("$sub"/ui/*.h "$sub"/ui/*.cpp)
  ((${#core[@]})) && refuse '[a-z/]*/ui/' "a core unit of $sub includes a window unit" "${core[@]}"
  ((${#windows[@]})) && refuse 'editor/ui/' "a window of $sub reaches the window shell" "${windows[@]}"
done
refuse '(editor|batch|setup|tools|desktop|swf)/' "common reaches a folder built on it" common/*.h common/*.cpp
refuse '(editor|batch|setup|tools|desktop)/' "swf reaches a folder built on it" swf/*.h swf/*.cpp
refuse '(editor|batch|setup|tools)/' "the desktop kit reaches a program" desktop/ui/*.h desktop/ui/*.cpp
refuse '(editor|setup|tools)/' "Pixlotte reaches another program" batch/*.h batch/*.cpp batch/ui/*.h batch/ui/*.cpp
exit $bad
