#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test:
#  0. the format check: every C++ source as the project's .clang-format
#     writes it (`cmake --build build --target format` fixes it);
#  1. the normal build (gcc) and all its tests, windows headless;
#  2. the logic libraries alone, built with clang under AddressSanitizer and
#     UndefinedBehaviorSanitizer, their tests once more, and each fuzz target
#     for a short while.
# Both test runs include the data module's tests on PostgreSQL, against a
# throw-away cluster on a loopback port (scripts/pg-test-server.sh) that is
# removed at the end. Without DESK_PG_TEST those tests report themselves
# skipped. The gcc build then runs the tests that start a whole station (ctest
# label "station": every TestDesk and station-runtime test, windows, registers,
# cards, reports and the walk of every button) a second time with
# DESK_TESTDESK_ENGINE=PostgreSQL, so each of those stations keeps its data in
# a scratch database on that server instead of a file; tests of the database
# file itself (backups, restore, the old station's file) skip there and say why.
# On 2 cores that pass adds about a minute (its ~730 tests: 57 s on the server
# against 29 s on the file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

jobs=$(nproc)
(( jobs > 4 )) && jobs=4

echo "== format check (clang-format)"
mapfile -d '' sources < <(find "$root/desk" "$root/tool" "$root/testsupport" "$root/packaging" \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
clang-format --dry-run --Werror "${sources[@]}"

echo "== PostgreSQL test server"
pg_env=$("$root/scripts/pg-test-server.sh" start)
eval "$pg_env"
trap '"$root/scripts/pg-test-server.sh" stop "$DESK_PG_DIR"' EXIT
echo "on ${DESK_PG_TEST%:*:*}"

echo "== build and test (gcc)"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== station and window tests again, the station's database on the server"
DESK_TESTDESK_ENGINE=PostgreSQL ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -L station

echo "== logic libraries under ASan/UBSan (clang), with fuzz targets"
san=$root/build-san
CC=clang CXX=clang++ "$root/scripts/build.sh" "$san" \
  -DDESK_GUI=OFF -DDESK_BENCH=OFF -DDESK_SANITIZE=ON -DDESK_FUZZ=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$san" --output-on-failure -j "$jobs"

seconds=${FUZZ_SECONDS:-20}
for fuzzer in "$san"/bin/fuzz_*; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  corpus=$san/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [[ -d $root/fuzz-seeds/$name ]] && seeds=("$root/fuzz-seeds/$name")
  echo "-- $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}"
done
echo "== all tests passed"
