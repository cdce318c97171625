#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and makes the Debian packages
# buildingdesk_<version>_<arch>.deb and brindle_<version>_<arch>.deb in
# build/packages: scripts/package.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$dir"
cpack=$(dirname "$(command -v cmake)")/cpack
rm -f "$dir"/packages/*.deb
"$cpack" -G DEB --config "$dir/CPackConfig.cmake" -B "$dir/packages"
rm -rf "$dir/packages/_CPack_Packages"
echo "== packages"
for deb in "$dir"/packages/*.deb; do
  echo "$deb"
  dpkg-deb -f "$deb" Package Version Depends | sed 's/^/    /'
done
