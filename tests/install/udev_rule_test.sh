#!/usr/bin/env bash
# The udev rule parses and names exactly the printers that tagpush looks for, granting access
# through the uaccess tag only (no world-writable mode, no group or owner).
# Usage: udev_rule_test.sh RULES_FILE DISCOVERY_HEADER
set -euo pipefail
rules=$1
header=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# udevadm verify came with systemd 253; Debian 12 has 252, so the fields are checked below too.
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rules" || fail "udevadm verify refused $rules"
fi

# 71-seat.rules and 73-seat-late.rules act on the uaccess tag, so the rule must come before them.
number=$(basename "$rules" | cut -d- -f1)
((10#$number < 71)) || fail "$(basename "$rules") sorts after 71-seat.rules"

vendor=$(sed -n 's/.*VENDOR_ID = 0x\([0-9A-Fa-f]\{4\}\);.*/\1/p' "$header" | tr A-F a-f)
[ -n "$vendor" ] || fail "no VENDOR_ID in $header"
mapfile -t expected < <(sed -n 's/.*PRODUCT_ID = {\(.*\)};.*/\1/p' "$header" | tr ',' '\n' |
  sed 's/ *0x//' | tr A-F a-f | sort)
((${#expected[@]} > 0)) || fail "no PRODUCT_ID in $header"

pattern='^SUBSYSTEM=="usb", ENV\{DEVTYPE\}=="usb_device", ATTR\{idVendor\}=="([0-9a-f]{4})", ATTR\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$'
products=()
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  [[ $line =~ $pattern ]] || fail "unexpected rule line: $line"
  [ "${BASH_REMATCH[1]}" = "$vendor" ] || fail "vendor ${BASH_REMATCH[1]} is not $vendor: $line"
  products+=("${BASH_REMATCH[2]}")
done <"$rules"
actual=$(printf '%s\n' "${products[@]}" | sort)
[ "$actual" = "$(printf '%s\n' "${expected[@]}")" ] ||
  fail "product ids in the rule: $(echo $actual); tagpush looks for: ${expected[*]}"
! grep -Eq 'MODE|GROUP|OWNER' "$rules" || fail "the rule sets a mode, group or owner"
echo "udev rule: vendor $vendor, products ${expected[*]}"
