#!/usr/bin/env bash
# Writes a screenshot of every window that has one into docs/guide/img (or the
# folder given): the window tests grab their windows with their sample rows
# when DESK_SHOTS_DIR is set. They run under a virtual 1366x768 display, as an
# office screen draws them: scripts/window-shots.sh [build-dir] [folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/guide/img}
mkdir -p "$out"
export DESK_SHOTS_DIR=$out
export QT_QPA_PLATFORM=xcb
shopt -s nullglob
for test in "$build"/bin/*_ui_test "$build"/bin/*_ui_tests; do
  echo "-- $(basename "$test")"
  xvfb-run -a -s "-screen 0 1366x768x24" "$test" --gtest_brief=1
done
echo "screenshots in $out"
