#!/usr/bin/env bash
# `cpack -G DEB` builds a tagpush-sim package that holds the simulator, its man page, the example
# scenarios and Debian's copyright and changelog; that depends on tagpush, on the libraries
# dpkg-shlibdeps found (libumockdev0 among them) and on the package that holds umockdev's preload
# library; and whose simulator, unpacked with tagpush's package, runs the example scenarios
# against the unpacked tagpush and draws the sample label (its renderer needs only what the package
# depends on, fonts included). Both packages are unpacked in a temporary folder; nothing is
# installed on this machine. The preload library is the system's, found by its soname.
# Usage: sim_package_test.sh BUILD_DIR [CPACK]
set -euo pipefail
build=$(realpath "$1")
cpack=${2:-cpack}
here=$(dirname "$0")
# shellcheck source=tests/install/packages.sh
source "$here/packages.sh" # $work, fail, make_packages
make_packages "$build" "$cpack"
[ -n "$sim_deb" ] || fail "the build has no simulator"
deb=$sim_deb

listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
doc=./usr/share/doc/tagpush-sim
expected=$({
  printf '%s\n' ./usr/bin/tagpush-sim ./usr/share/man/man1/tagpush-sim.1.gz $doc/copyright \
    $doc/changelog.gz $doc/examples/sample-label.zpl $doc/examples/print-and-check-status
  for scenario in "$here"/../../examples/*.scenario; do echo "$doc/examples/$(basename "$scenario")"; done
} | sort)
[ "$files" = "$expected" ] || fail "the package holds:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"
! awk '{print $2}' <<<"$listing" | grep -qv '^root/root$' || fail "files not owned by root: $listing"
! awk '{print $1}' <<<"$listing" | grep -q '^........w' || fail "files writable by others: $listing"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture: $(dpkg-deb -f "$deb" Architecture)"

# Depends: tagpush of this version or later, what the binary links, and the preload's package.
depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq "(^|, )tagpush \(>= $version\)(,|$)" <<<"$depends" || fail "Depends lacks tagpush (>= $version): $depends"
# The renderer's libraries, found by dpkg-shlibdeps, and the fonts it opens.
for library in libumockdev0 libc6 libzint2.11 libpng16-16 zlib1g libfreetype6; do
  grep -Eq "(^|, )$library \(>= [^)]+\)(,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
for fonts in fonts-dejavu-core fonts-dejavu-extra; do
  grep -Eq "(^|, )$fonts(,|$)" <<<"$depends" || fail "Depends lacks $fonts: $depends"
done
# tagpush itself needs none of the renderer's libraries.
tagpush_depends=$(dpkg-deb -f "$tagpush_deb" Depends)
! grep -Eq "zint|png|freetype|zlib" <<<"$tagpush_depends" || fail "tagpush depends on the renderer's libraries: $tagpush_depends"

dpkg-deb -x "$tagpush_deb" "$work/root"
dpkg-deb -x "$deb" "$work/root"
sim=$work/root/usr/bin/tagpush-sim
tagpush=$work/root/usr/bin/tagpush
examples=$work/root/usr/share/doc/tagpush-sim/examples
[[ $(file -b "$sim") == *", stripped"* ]] || fail "the simulator is not stripped: $(file -b "$sim")"

# The preload that the command gets is the one the loader finds by soname, and the package that
# holds it is among the Depends.
"$sim" "$examples/demo-usb.scenario" -- cat /proc/self/maps >"$work/maps" 2>"$work/err" ||
  fail "the simulator could not run cat: $(cat "$work/err")"
preload=$(grep -o '/[^ ]*/libumockdev-preload\.so[.0-9]*$' "$work/maps" | head -1)
[ -n "$preload" ] || fail "the command ran without umockdev's preload: $(cat "$work/maps")"
owner=$(dpkg -S "$preload" 2>/dev/null | cut -d: -f1) || fail "no package holds $preload"
grep -Eq "(^|, )$owner( \(|,|$)" <<<"$depends" || fail "$preload comes with $owner, which Depends lacks: $depends"

# The examples, run against the unpacked tagpush: the label reaches the printer byte for byte, and
# the status is tagpush's.
label=$examples/sample-label.zpl
size=$(($(stat -c %s "$label")))
(cd "$examples" && "$sim" demo-usb.scenario -- "$tagpush" -f sample-label.zpl) >"$work/out.txt" 2>"$work/report" ||
  fail "the USB example failed ($?): $(cat "$work/out.txt" "$work/report")"
[ "$(cat "$work/out.txt")" = "Sent $size bytes to printer: KV-4817R Label Printer, Serial=K4817R000123W" ] ||
  fail "tagpush printed: $(cat "$work/out.txt")"
grep -q "^--- tagpush-sim: the command exited with status 0$" "$work/report" || fail "report: $(cat "$work/report")"
grep -Fq "received $size bytes in 1 transfer of $size bytes:" "$work/report" || fail "report: $(cat "$work/report")"
grep -Fq '    ^FO50,50^FDtagpush sample label^FS\n' "$work/report" || fail "report: $(cat "$work/report")"

network_example() {
  (cd "$examples" && "$sim" "$work/own.scenario" -- "$tagpush" -f sample-label.zpl --ip "$address") \
    >"$work/out.txt" 2>"$work/report"
}
with_own_addresses "$examples/demo-network.scenario" "$work/report" network_example
[ "$status" -eq 0 ] || fail "the network example failed ($status): $(cat "$work/out.txt" "$work/report")"
grep -Fq "Serial=K4817R000777W" "$work/out.txt" || fail "tagpush printed: $(cat "$work/out.txt")"
grep -Fq "connection 2: received $size bytes:" "$work/report" || fail "report: $(cat "$work/report")"

# The unpacked simulator draws the sample label, with the fonts of the packages it depends on.
"$sim" render "$label" -o "$work/sample.png" 2>"$work/report" || fail "render failed: $(cat "$work/report")"
[ "$(cat "$work/report")" = "$work/sample.png: 812 x 1218 dots at 203 dpi" ] || fail "render said: $(cat "$work/report")"
[[ $(file -b "$work/sample.png") == "PNG image data, 812 x 1218, 1-bit grayscale, non-interlaced" ]] ||
  fail "the picture: $(file -b "$work/sample.png")"

# A failing command's status comes through, and a broken scenario is refused (125) naming its line.
set +e
"$sim" "$examples/demo-usb.scenario" -- "$tagpush" -f "$work/missing.zpl" >/dev/null 2>&1
status=$?
printf 'usb-printer\n  endpoints sideways\n' >"$work/broken.scenario"
"$sim" "$work/broken.scenario" -- "$tagpush" -h >"$work/out.txt" 2>"$work/err"
broken=$?
set -e
((status == 1)) || fail "a missing label file gave status $status, not tagpush's 1"
((broken == 125)) || fail "a broken scenario gave status $broken"
grep -Fq "$work/broken.scenario: line 2: endpoints are" "$work/err" || fail "the refusal: $(cat "$work/err")"
[ ! -s "$work/out.txt" ] || fail "a broken scenario still ran the command: $(cat "$work/out.txt")"
echo "package $(basename "$deb"): runs the examples against the unpacked tagpush; Depends: $depends"
