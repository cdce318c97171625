#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and starts the management station.
# The station keeps its database, settings and logs beside the program
# (build/bin): the first start makes a new database and settings file there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/buildingdesk" "$@"
