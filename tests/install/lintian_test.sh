#!/usr/bin/env bash
# Debian's checks on the packages that `cpack -G DEB` builds: lintian finds no error and no
# warning in any of them, and every informational tag it shows is one of those kept below, each
# for its reason; it leaves nothing in the caller's TMPDIR. Then hardening-check (devscripts)
# finds every protection in each packaged binary.
# Usage: lintian_test.sh BUILD_DIR [CPACK]
set -euo pipefail
build=$(realpath "$1")
cpack=${2:-cpack}
here=$(dirname "$0")
# shellcheck source=tests/install/packages.sh
source "$here/packages.sh" # $work, fail, make_packages
make_packages "$build" "$cpack"
debs=("$tagpush_deb")
[ -z "$sim_deb" ] || debs+=("$sim_deb")

# The informational tags that may stay, and why.
declare -A kept=(
  # The compiler proved every fortifiable libc call of tagpush safe, so no checked variant is
  # linked and lintian (through hardening-check) sees no fortified call: a false alarm, which
  # the hardening check below tells from a real one.
  [hardening-no-fortify-functions]=1
)

# Run as if the system's temporary folder were a folder of the test's: lintian leaves nothing there.
mkdir "$work/system-tmp"
TMPDIR=$work/system-tmp run_lintian "$work/lintian" --display-info --tag-display-limit 0 "${debs[@]}" ||
  fail "lintian failed: $(cat "$work/lintian")"
left=$(find "$work/system-tmp" -mindepth 1)
[ -z "$left" ] || fail "lintian left in TMPDIR: $left"
bad=$(grep -E '^[EW]: ' "$work/lintian" || true)
[ -z "$bad" ] || fail "lintian reports:"$'\n'"$bad"
while read -r line; do
  tag=$(awk '{print $3}' <<<"$line")
  [ -n "${kept[$tag]:-}" ] || fail "lintian's informational tag is not among those kept: $line"
done < <(grep -E '^I: ' "$work/lintian" || true)
# Anything else lintian printed but the tag lines (N: notes, P: pedantic, X: experimental) is
# shown to the reader of the log; an unparsed complaint must not pass silently.
other=$(grep -Ev '^[IPXN]: |^N:$' "$work/lintian" || true)
[ -z "$other" ] || fail "lintian printed: $other"

for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$work/root"
done
lenient=()
# This hardening-check knows control-flow protection by x86's IBT and SHSTK mark only; the other
# architectures' protection (arm64's branch protection) is not read, and armhf has none.
case $arch in
  amd64 | i386) ;;
  *) lenient+=(--nocfprotection) ;;
esac
for binary in "$work"/root/usr/bin/*; do
  name=$(basename "$binary")
  hardening-check "${lenient[@]}" "$binary" >"$work/hardening" 2>&1 && continue
  # Its fortify check fails a program whose every fortifiable libc call the compiler proved safe
  # (then no checked variant is linked): a documented false alarm. Such a program passes when it
  # links a fortified entry of the C library all the same (a __*_chk function, or __open_2 and
  # the like, which fortified headers alone call), and nothing else failed.
  failed=$(grep -E ': no\b' "$work/hardening")
  fortified=$(readelf --dyn-syms -W "$binary" | awk '$7 == "UND" {sub(/@.*/, "", $8); print $8}' |
    grep -Ex '__[a-z0-9_]+_chk|__(open|open64|openat|openat64)_2' | grep -vx __stack_chk_fail || true)
  if [ "$failed" = " Fortify Source functions: no, only unprotected functions found!" ] && [ -n "$fortified" ]; then
    echo "$name: hardening-check's fortify alarm is false: it links $(echo $fortified)"
    continue
  fi
  fail "hardening-check on $name:"$'\n'"$(cat "$work/hardening")"
done
echo "lintian: no error, no warning in ${debs[*]##*/}; hardening-check: every protection found"
