#!/usr/bin/env bash
# A Debian package of tagpush for ARCH (amd64, arm64, armhf) has the fields of that architecture:
# its file name tagpush_VERSION_ARCH.deb, its Architecture, the Depends that dpkg-shlibdeps found
# among that architecture's libraries, a binary that is a stripped ELF of that machine with that
# machine's dynamic loader, and that binary prints the help screen (under qemu-user when ARCH is
# not this machine's). SOURCE is the package itself, or a build folder whose CPack configuration
# makes it (with CPACK) in a temporary folder. Nothing is installed on this machine.
# Usage: cross_package_test.sh ARCH GOLDEN_HELP SOURCE [CPACK]
set -euo pipefail
arch=$1
golden=$2
source=$3
cpack=${4:-cpack}
fail_context=$arch
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/test_support.sh" # $work, fail, render_man_page

case $arch in
  amd64) machine='ELF 64-bit LSB [a-z ]*executable, x86-64' loader=/lib64/ld-linux-x86-64.so.2 qemu=qemu-x86_64 ;;
  arm64) machine='ELF 64-bit LSB [a-z ]*executable, ARM aarch64' loader=/lib/ld-linux-aarch64.so.1 qemu=qemu-aarch64 ;;
  armhf) machine='ELF 32-bit LSB [a-z ]*executable, ARM, EABI5' loader=/lib/ld-linux-armhf.so.3 qemu=qemu-arm ;;
  *) fail "unknown architecture" ;;
esac

if [ -d "$source" ]; then
  # dpkg-shlibdeps looks for the target's libraries (and objdump) by DEB_HOST_ARCH.
  (cd "$work" && DEB_HOST_ARCH=$arch "$cpack" --config "$(realpath "$source")/CPackConfig.cmake" \
    -G DEB -B "$work/out") >"$work/log" 2>&1 || fail "cpack failed: $(cat "$work/log")"
  # A build with the simulator makes its package too; this test is about tagpush's.
  debs=("$work"/out/tagpush_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made: $(ls "$work/out")"
  deb=${debs[0]}
else
  deb=$source
fi

version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "tagpush_${version}_$arch.deb" ] || fail "file name $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = tagpush ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libusb-1.0-0 libc6; do
  grep -Eq "(^|, )$library \(>= [^)]+\)(,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
binary=$work/root/usr/bin/tagpush
description=$(file -b "$binary")
grep -Eq "^$machine" <<<"$description" || fail "the binary is not an $arch program: $description"
grep -q "interpreter $loader," <<<"$description" || fail "the binary's loader: $description"
grep -q ', stripped$' <<<"$description" || fail "the binary is not stripped: $description"

run=()
[ "$arch" = "$(dpkg --print-architecture)" ] || run=("$qemu")
"${run[@]}" "$binary" --help >"$work/help" || fail "the unpacked binary's --help failed"
cmp -s "$work/help" "$golden" || fail "the help screen differs from $golden: $(diff "$golden" "$work/help")"
# Debian's checks, as on this machine's package (lintian_test.sh): lintian finds no error or
# warning, and hardening-check finds every protection it can read for that machine (it knows only
# x86's control-flow mark, and its stack-clash look disassembles only this machine's code).
root=()
[ "$(id -u)" -ne 0 ] || root=(--allow-root)
HOME=$work lintian --no-cfg --no-override "${root[@]}" --fail-on none "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian failed: $(cat "$work/lintian")"
! grep -Eq '^[EW]: ' "$work/lintian" || fail "lintian reports: $(grep -E '^[EW]: ' "$work/lintian")"
lenient=()
[ "$arch" = amd64 ] || lenient=(--nocfprotection)
hardening-check "${lenient[@]}" "$binary" >"$work/hardening" 2>&1 ||
  fail "hardening-check: $(cat "$work/hardening")"
echo "package $(basename "$deb"): $description; Depends: $depends; lintian and hardening-check pass"
