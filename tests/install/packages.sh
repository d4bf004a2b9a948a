# Sourced by the package tests: builds the Debian packages of a build folder into a folder of the
# test's own, as `cpack -G DEB` does in the build folder, and names them.
# make_packages BUILD_DIR CPACK OUT_DIR sets: version, arch, tagpush_deb, sim_deb (empty when the
# build has no simulator). Calls `fail` (the caller's) when cpack fails or a package is missing.
make_packages() {
  local build=$1 cpack=$2 out=$3
  (cd "$out" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out") >"$out/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$out/cpack.log")"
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
