#!/usr/bin/env bash
# Installs everything the build, the tests, the fuzzers and the benchmarks need
# on a fresh Debian 12 machine. Safe to run again: apt skips what is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite qt6-translations-l10n
  libqt6opengl6-dev libgl-dev
  libsqlite3-dev libsodium-dev libfreexl-dev libzip-dev mdbtools-dev
  # the second database engine: the client library, the Qt driver the grids
  # use, and the server the tests start a throw-away cluster of
  libpq-dev libqt6sql6-psql postgresql
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei
  iproute2 util-linux
  # the Debian packages: dpkg-shlibdeps finds their libraries, the menu entries are checked
  dpkg-dev desktop-file-utils
  python3-xlwt python3-openpyxl
  # the engine's own shell: deskbench batch-import measures against its .import
  sqlite3
  # swipe reports: spreadsheet export and the chart window
  libxlsxwriter-dev qt6-charts-dev
  # looking at the windows under a virtual display: screenshots, typed input,
  # a window manager for title bars and closing windows
  xvfb xauth x11-utils imagemagick xdotool openbox wmctrl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

