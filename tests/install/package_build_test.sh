#!/usr/bin/env bash
# The build that makes the packages (doc/building.md, building the packages by hand: -DTAGPUSH_TESTS=OFF) needs
# neither googletest nor umockdev, and has no test target; with -DTAGPUSH_SIM=ON it needs
# umockdev for the simulator, still not googletest. Each is configured in a temporary folder
# with googletest out of reach, and pkg-config knowing libusb only where umockdev must not be used.
# Usage: package_build_test.sh SOURCE_DIR [CMAKE]
set -euo pipefail
source_dir=$(realpath "$1")
cmake=${2:-cmake}
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/test_support.sh" # $work, fail, render_man_page

# A pkg-config folder holding only the modules named.
pc_folder() {
  local folder=$work/pc-$1
  mkdir -p "$folder"
  for module in "$@"; do
    cp "$(pkg-config --variable=pcfiledir "$module")/$module.pc" "$folder/"
  done
  echo "$folder"
}

# configure NAME PKG_CONFIG_FOLDER CMAKE_ARGS...: the targets of the configured build, one a line.
# An empty folder leaves pkg-config as it is.
configure() {
  local name=$1 folder=$2
  shift 2
  local env=()
  [ -z "$folder" ] || env=(PKG_CONFIG_LIBDIR="$folder" PKG_CONFIG_PATH=)
  env "${env[@]}" "$cmake" -S "$source_dir" -B "$work/$name" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" >"$work/$name.log" 2>&1 ||
    fail "configuring with $* failed:"$'\n'"$(cat "$work/$name.log")"
  "$cmake" --build "$work/$name" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p'
}

targets=$(configure plain "$(pc_folder libusb-1.0)" -DTAGPUSH_TESTS=OFF)
grep -qx tagpush <<<"$targets" || fail "no tagpush target: $targets"
! grep -Eq 'test|sim|gtest|gmock' <<<"$targets" || fail "a test or simulator target: $targets"
! grep -q 'add_test' "$work/plain/CTestTestfile.cmake" 2>/dev/null || fail "tests were registered"

targets=$(configure sim "" -DTAGPUSH_TESTS=OFF -DTAGPUSH_SIM=ON)
grep -qx tagpush-sim <<<"$targets" || fail "no tagpush-sim target: $targets"
! grep -Eq 'tests|gtest|gmock' <<<"$targets" || fail "a test target: $targets"

# Without umockdev, the simulator is refused at once, naming what is missing.
if PKG_CONFIG_LIBDIR=$(pc_folder libusb-1.0) PKG_CONFIG_PATH= "$cmake" -S "$source_dir" -B "$work/nosim" \
  -DTAGPUSH_TESTS=OFF -DTAGPUSH_SIM=ON >"$work/nosim.log" 2>&1; then
  fail "the simulator configured without umockdev"
fi
grep -q "umockdev-1.0" "$work/nosim.log" || fail "the refusal does not name umockdev: $(cat "$work/nosim.log")"
echo "package build: neither googletest nor umockdev for tagpush; umockdev alone for tagpush-sim"
