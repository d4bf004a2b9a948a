# Sourced by the package tests. Gives them what test_support.sh gives ($work, fail), and
# `make_packages`, which builds the Debian packages of a build folder into $work/out, as
# `cpack -G DEB` does in the build folder.
# shellcheck source=tests/install/test_support.sh
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"

# make_packages BUILD_DIR CPACK sets: version, arch, tagpush_deb, and sim_deb (empty when the build
# has no simulator).
make_packages() {
  local build=$1 cpack=$2 out=$work/out
  mkdir -p "$out"
  (cd "$out" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out") >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  # A cross build's toolchain file names the architecture; a native build has dpkg's.
  arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  arch=${arch:-$(dpkg --print-architecture)}
  tagpush_deb=$out/tagpush_${version}_${arch}.deb
  [ -f "$tagpush_deb" ] || fail "no $(basename "$tagpush_deb"); cpack made: $(ls "$out")"
  sim_deb=
  if [ -x "$build/tests/tagpush-sim" ]; then
    sim_deb=$out/tagpush-sim_${version}_${arch}.deb
    [ -f "$sim_deb" ] || fail "no $(basename "$sim_deb"); cpack made: $(ls "$out")"
  fi
}
