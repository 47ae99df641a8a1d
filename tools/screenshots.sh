#!/usr/bin/env bash
# Writes the documentation's pictures of the windows into docs/screenshots
# (or the folder given), from a build with its tests (./test.sh makes
# build-test; BUILD= names another).
#
#   tools/screenshots.sh [FOLDER]
#
# Two kinds of test write them when GALECREST_SCREENSHOT_DIR is set: the
# window tests, which also write a picture of what they check, and the tests
# named "Screenshot...", which only arrange a window for its picture and are
# therefore not part of the test runs.  This runs both.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$repo/build-test}"
out="$(realpath -m "${1:-$repo/docs/screenshots}")"
mkdir -p "$out"
# On one 1366 x 768 screen, the smallest the windows must fit.
export GALECREST_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM="offscreen:configfile=$repo/tests/support/screen-1366x768.json"

run() {
  for test_program in "$build"/bin/test_*; do
    "$test_program" --gtest_filter='*.Screenshot*' --gtest_brief=1 >/dev/null || {
      echo "$(basename "$test_program"): a screenshot failed"; exit 1; }
  done
  ctest --test-dir "$build" -L windows -j"$(nproc)" --output-on-failure >/dev/null
}
export -f run 2>/dev/null || true
"$repo/scripts/with-keyring" bash -c "$(declare -f run); build='$build'; run"
echo "screenshots in $out"
