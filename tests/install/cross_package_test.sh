#!/usr/bin/env bash
# The Debian packages tagpush and tagpush-sim for ARCH (amd64, arm64, armhf) have the fields of
# that architecture: their file names PACKAGE_VERSION_ARCH.deb, their Architecture, the Depends
# that dpkg-shlibdeps found among that architecture's libraries, binaries that are stripped ELFs of
# that machine with that machine's dynamic loader and that hold no path of the machine that built
# them; lintian and hardening-check pass. tagpush prints the help screen, and the simulator, as
# installed, runs the shipped examples (the example print script among them) against it and
# reports what the printer received, under qemu-user when ARCH is not this machine's. SOURCE is a
# folder that holds both packages, or a build folder whose CPack configuration makes them (with
# CPACK) in a temporary folder. TARGET_EXTRA is the folder of the target's umockdev preload
# (scripts/target-umockdev), for a foreign ARCH; empty for this machine's. Nothing is installed on
# this machine.
# Usage: cross_package_test.sh ARCH GOLDEN_HELP SOURCE TARGET_EXTRA [CPACK]
set -euo pipefail
arch=$1
golden=$2
source=$3
extra=$4
cpack=${5:-cpack}
fail_context=$arch
here=$(dirname "$0")
sources=$(realpath "$here/../..")
# shellcheck source=tests/install/test_support.sh
source "$here/test_support.sh" # $work, fail, render_man_page, run_lintian

case $arch in
  amd64) machine='ELF 64-bit LSB [a-z ]*executable, x86-64' loader=/lib64/ld-linux-x86-64.so.2 qemu=qemu-x86_64 ;;
  arm64) machine='ELF 64-bit LSB [a-z ]*executable, ARM aarch64' loader=/lib/ld-linux-aarch64.so.1 qemu=qemu-aarch64 ;;
  armhf) machine='ELF 32-bit LSB [a-z ]*executable, ARM, EABI5' loader=/lib/ld-linux-armhf.so.3 qemu=qemu-arm ;;
  *) fail "unknown architecture" ;;
esac

folder=$source
if [ -f "$source/CPackConfig.cmake" ]; then
  # dpkg-shlibdeps looks for the target's libraries (and objdump) by DEB_HOST_ARCH.
  (cd "$work" && DEB_HOST_ARCH=$arch "$cpack" --config "$(realpath "$source")/CPackConfig.cmake" \
    -G DEB -B "$work/packages") >"$work/log" 2>&1 || fail "cpack failed: $(cat "$work/log")"
  folder=$work/packages
fi
debs=("$folder"/tagpush_*.deb "$folder"/tagpush-sim_*.deb)
[ ${#debs[@]} -eq 2 ] && [ -f "${debs[0]}" ] && [ -f "${debs[1]}" ] ||
  fail "not one package of each in $folder: $(ls "$folder")"
deb=${debs[0]}
sim_deb=${debs[1]}

version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$sim_deb" Version)" = "$version" ] || fail "versions: $version and $(dpkg-deb -f "$sim_deb" Version)"
# has_depends DEB NAME...: each NAME is in the package's Depends, with a version where dpkg-shlibdeps
# gives one.
has_depends() {
  local package=$1 depends
  depends=$(dpkg-deb -f "$package" Depends)
  shift
  for library in "$@"; do
    grep -Eq "(^|, )$library( \([^)]+\))?(,|$)" <<<"$depends" ||
      fail "Depends of $(basename "$package") lacks $library: $depends"
  done
}
for package in tagpush tagpush-sim; do
  file=$folder/${package}_${version}_$arch.deb
  [ -f "$file" ] || fail "no $(basename "$file"): $(ls "$folder")"
  [ "$(dpkg-deb -f "$file" Package)" = "$package" ] || fail "package name: $(dpkg-deb -f "$file" Package)"
  [ "$(dpkg-deb -f "$file" Architecture)" = "$arch" ] ||
    fail "Architecture of $package: $(dpkg-deb -f "$file" Architecture)"
  dpkg-deb -x "$file" "$work/root"
done
has_depends "$deb" 'libusb-1.0-0 \(>= [^)]+\)' 'libc6 \(>= [^)]+\)'
has_depends "$sim_deb" "tagpush \\(>= $version\\)" 'libumockdev0 \(>= [^)]+\)' 'libc6 \(>= [^)]+\)' umockdev
# The renderer's libraries and fonts are the simulator's alone.
has_depends "$sim_deb" 'libzint2.11 \(>= [^)]+\)' 'libpng16-16 \(>= [^)]+\)' 'zlib1g \(>= [^)]+\)' \
  'libfreetype6 \(>= [^)]+\)' fonts-dejavu-core fonts-dejavu-extra
! grep -Eq "zint|png|freetype|zlib" <<<"$(dpkg-deb -f "$deb" Depends)" ||
  fail "tagpush depends on the renderer's libraries: $(dpkg-deb -f "$deb" Depends)"

binary=$work/root/usr/bin/tagpush
sim=$work/root/usr/bin/tagpush-sim
for program in "$binary" "$sim"; do
  description=$(file -b "$program")
  grep -Eq "^$machine" <<<"$description" || fail "$program is not an $arch program: $description"
  grep -q "interpreter $loader," <<<"$description" || fail "$program's loader: $description"
  grep -q ', stripped$' <<<"$description" || fail "$program is not stripped: $description"
  # Paths of the machine that built it would not exist where it is installed.
  for path in "$sources" ${extra:+"$extra"} qemu; do
    ! grep -aqF "$path" "$program" || fail "$program holds '$path'"
  done
done

run=()
# The target's libzint is not installed here (it is not multiarch) but unpacked in $extra/usr/lib.
[ "$arch" = "$(dpkg --print-architecture)" ] || run=("$qemu" -E "LD_LIBRARY_PATH=$extra/usr/lib")
"${run[@]}" "$binary" --help >"$work/help" || fail "the unpacked binary's --help failed"
cmp -s "$work/help" "$golden" || fail "the help screen differs from $golden: $(diff "$golden" "$work/help")"

# The simulator as installed: no emulator named in its environment.
unset TAGPUSH_SIM_EMULATOR
examples=$work/root/usr/share/doc/tagpush-sim/examples
scenario=$examples/demo-usb.scenario
# simulate OUT ERR ARGS...: runs the unpacked simulator (on ARCH's instructions) in the examples'
# folder; sets $status.
simulate() {
  local out=$1 err=$2
  shift 2
  status=0
  (cd "$examples" && "${run[@]}" "$sim" "$@") >"$out" 2>"$err" || status=$?
}
# It starts its command directly, and says why when it cannot: a program that is missing, and
# tagpush itself where this machine cannot run it without the emulator (no binfmt_misc entry).
simulate "$work/stdout" "$work/stderr" "$scenario" -- "$work/missing" -h
[ "$status" -eq 127 ] || fail "a missing command gave status $status: $(cat "$work/stderr")"
[ "$(cat "$work/stderr")" = "tagpush-sim: cannot start $work/missing: No such file or directory" ] ||
  fail "a missing command: $(cat "$work/stderr")"
simulate "$work/stdout" "$work/stderr" "$scenario" -- "$binary" -h
if "$binary" -h >/dev/null 2>&1; then
  [ "$status" -eq 0 ] && cmp -s "$work/stdout" "$golden" ||
    fail "tagpush -h under the simulator: $status: $(cat "$work/stderr")"
else
  [ "$status" -eq 127 ] && [ "$(cat "$work/stderr")" = "tagpush-sim: cannot start $binary: Exec format error" ] ||
    fail "tagpush started directly, where this machine cannot run it: $status: $(cat "$work/stdout" "$work/stderr")"
fi

# The shipped examples, against the unpacked tagpush: where this machine needs the emulator for
# the target's programs, the test environment names it (and where the target's preload is).
if [ ${#run[@]} -ne 0 ]; then
  triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH -a"$arch" 2>/dev/null)
  [ -f "$extra/usr/lib/$triplet/libumockdev-preload.so.0" ] || fail "no target preload in '$extra'"
  emulator=$(command -v "$qemu") || fail "no $qemu"
  export TAGPUSH_SIM_EMULATOR="$emulator|-E|LD_LIBRARY_PATH=$extra/usr/lib/$triplet"
fi
label=$examples/sample-label.zpl
size=$(($(stat -c %s "$label")))
simulate "$work/stdout" "$work/report" demo-usb.scenario -- "$binary" -f sample-label.zpl
[ "$status" -eq 0 ] || fail "the USB example gave status $status: $(cat "$work/stdout" "$work/report")"
[ "$(cat "$work/stdout")" = "Sent $size bytes to printer: KV-4817R Label Printer, Serial=K4817R000123W" ] ||
  fail "tagpush printed: $(cat "$work/stdout")"
for line in "--- tagpush-sim: the command exited with status 0" \
  "  received $size bytes in 1 transfer of $size bytes:" '    ^FO50,50^FDtagpush sample label^FS\n'; do
  grep -qxF -- "$line" "$work/report" || fail "the report lacks '$line': $(cat "$work/report")"
done

simulate "$work/stdout" "$work/report" demo-usb.scenario -- "$binary" -command "~HS" 1000
[ "$status" -eq 0 ] || fail "the raw command gave status $status: $(cat "$work/stdout" "$work/report")"
printf 'Sent to printer: KV-4817R Label Printer, Serial=K4817R000123W\n%s\r\n%s\r\n%s\n' \
  030,0,0,1245,000,0,0,0,000,0,0,0 000,0,0,0,0,2,4,0,00000000,1,000 1234,0 >"$work/expected"
cmp -s "$work/stdout" "$work/expected" || fail "tagpush printed the reply: $(cat -A "$work/stdout")"
grep -qxF '    ~HS\n' "$work/report" || fail "the report lacks the command: $(cat "$work/report")"

network_example() {
  simulate "$work/stdout" "$work/report" "$work/own.scenario" -- "$binary" -f sample-label.zpl --ip "$address"
}
with_own_addresses "$examples/demo-network.scenario" "$work/report" network_example
[ "$status" -eq 0 ] || fail "the network example gave status $status: $(cat "$work/stdout" "$work/report")"
grep -qF "Serial=K4817R000777W" "$work/stdout" || fail "tagpush printed: $(cat "$work/stdout")"
grep -qF "connection 2: received $size bytes:" "$work/report" || fail "the report: $(cat "$work/report")"

# The example print script, as installed, against the installed tagpush (through the emulator
# where this machine needs it: the script's shell is this machine's).
tagpush=$binary
if [ ${#run[@]} -ne 0 ]; then
  tagpush=$work/tagpush-through-emulator
  printf '#!/bin/sh\nexec %s -E LD_LIBRARY_PATH=%s "%s" "$@"\n' "$qemu" "$extra/usr/lib/$triplet" "$binary" >"$tagpush"
  chmod +x "$tagpush"
fi
simulate "$work/stdout" "$work/report" demo-usb.scenario -- /usr/bin/env TAGPUSH="$tagpush" ./print-and-check-status \
  -f sample-label.zpl
[ "$status" -eq 0 ] || fail "the example script gave status $status: $(cat "$work/stdout" "$work/report")"
[ "$(tail -1 "$work/stdout")" = "KV-4817R Label Printer, Serial=K4817R000123W: ready" ] ||
  fail "the example script printed: $(cat "$work/stdout")"
grep -qxF '    ~HS\n' "$work/report" || fail "the example script did not ask: $(cat "$work/report")"

# Debian's checks, as on this machine's packages (lintian_test.sh): lintian finds no error or
# warning, and hardening-check finds every protection it can read for that machine (it knows only
# x86's control-flow mark, and its stack-clash look disassembles only this machine's code).
run_lintian "$work/lintian" "$deb" "$sim_deb" || fail "lintian failed: $(cat "$work/lintian")"
! grep -Eq '^[EW]: ' "$work/lintian" || fail "lintian reports: $(grep -E '^[EW]: ' "$work/lintian")"
lenient=()
[ "$arch" = amd64 ] || lenient=(--nocfprotection)
for program in "$binary" "$sim"; do
  hardening-check "${lenient[@]}" "$program" >"$work/hardening" 2>&1 ||
    fail "hardening-check: $(cat "$work/hardening")"
done
echo "packages $(basename "$deb") and $(basename "$sim_deb"): $arch programs, no path of the build;" \
  "the simulator starts its command directly and runs the examples; lintian and hardening-check pass"
