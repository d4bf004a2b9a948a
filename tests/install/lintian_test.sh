#!/usr/bin/env bash
# Debian's checks on the packages that `cpack -G DEB` builds: lintian finds no error and no
# warning in any of them, and every informational tag it shows is one of those kept below, each
# for its reason. Then hardening-check (devscripts) finds every protection in each packaged binary.
# Usage: lintian_test.sh BUILD_DIR [CPACK]
set -euo pipefail
build=$(realpath "$1")
cpack=${2:-cpack}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# shellcheck source=tests/install/packages.sh
source "$here/packages.sh"
mkdir "$work/out"
make_packages "$build" "$cpack" "$work/out"
debs=("$tagpush_deb")
[ -z "$sim_deb" ] || debs+=("$sim_deb")

# The informational tags that may stay, and why.
declare -A kept=(
)

root=()
# lintian refuses to run as root unless told; it only reads the packages here.
[ "$(id -u)" -ne 0 ] || root=(--allow-root)
# No user or site configuration, no overrides: the verdict is lintian's own.
HOME=$work lintian --no-cfg --no-override "${root[@]}" --display-info --tag-display-limit 0 \
  --fail-on none "${debs[@]}" >"$work/lintian" 2>&1 || fail "lintian failed: $(cat "$work/lintian")"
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
for binary in "$work"/root/usr/bin/*; do
  hardening-check "${lenient[@]}" "$binary" >"$work/hardening" 2>&1 ||
    fail "hardening-check on $(basename "$binary"):"$'\n'"$(cat "$work/hardening")"
  # An unknown result passes hardening-check; each protection must be found.
  ! grep -E ': (no|unknown)' "$work/hardening" ||
    fail "hardening-check on $(basename "$binary"):"$'\n'"$(cat "$work/hardening")"
done
echo "lintian: no error, no warning in $(printf '%s ' "${debs[@]##*/}"); hardening-check: every protection found"
