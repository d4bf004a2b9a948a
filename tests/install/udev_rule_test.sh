#!/usr/bin/env bash
# The udev rule parses and names exactly the printers that tagpush looks for, granting access on
# every line both through the uaccess tag (the desktop user) and to the group lp (read and write;
# never to everyone).
# Usage: udev_rule_test.sh RULES_FILE DISCOVERY_HEADER
set -euo pipefail
rules=$1
header=$2
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/test_support.sh" # $work, fail, render_man_page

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

# Each line: the match on this maker's printer (a USB device, not an interface), then the access it
# grants. Fields are parted by ", " and each is a key, an operator and a quoted value.
products=()
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  declare -A field=()
  IFS=$'\n' read -r -d '' -a parts < <(printf '%s' "$line" | sed 's/", /"\n/g'; printf '\0') || true
  for part in "${parts[@]}"; do
    [[ $part =~ ^([A-Za-z]+(\{[A-Za-z]+\})?)(==|\+=|=)\"([^\"]*)\"$ ]] ||
      fail "field '$part' is not KEY==\"value\", KEY=\"value\" or KEY+=\"value\": $line"
    key="${BASH_REMATCH[1]}${BASH_REMATCH[3]}"
    [ -z "${field[$key]+set}" ] || fail "$key given twice: $line"
    field[$key]=${BASH_REMATCH[4]}
  done
  [ "${field[SUBSYSTEM==]-}" = usb ] || fail "not matched on SUBSYSTEM==\"usb\": $line"
  [ "${field[ENV{DEVTYPE}==]-}" = usb_device ] || fail "not matched on the USB device: $line"
  [ "${field[ATTR{idVendor}==]-}" = "$vendor" ] || fail "vendor is not $vendor: $line"
  [[ ${field[ATTR{idProduct}==]-} =~ ^[0-9a-f]{4}$ ]] || fail "no product id: $line"
  products+=("${field[ATTR{idProduct}==]}")
  # The desktop user through the seat's tag; services, cron and SSH sessions through the group.
  [ "${field[TAG+=]-}" = uaccess ] || fail "no TAG+=\"uaccess\": $line"
  [ "${field[GROUP=]-}" = lp ] || fail "the device node's group is not lp: $line"
  mode=${field[MODE=]-}
  [[ $mode =~ ^0?[0-7]{3}$ ]] || fail "no octal MODE: $line"
  group_bits=$(((8#$mode >> 3) & 7))
  other_bits=$((8#$mode & 7))
  (((group_bits & 6) == 6)) || fail "mode $mode does not let the group read and write: $line"
  (((other_bits & 2) == 0)) || fail "mode $mode lets everyone write: $line"
  ((${#field[@]} == 7)) || fail "a field besides the match, TAG, GROUP and MODE: $line"
  unset field
done <"$rules"
actual=$(printf '%s\n' "${products[@]}" | sort)
[ "$actual" = "$(printf '%s\n' "${expected[@]}")" ] ||
  fail "product ids in the rule: $(echo $actual); tagpush looks for: ${expected[*]}"
echo "udev rule: vendor $vendor, products ${expected[*]}, group lp and the uaccess tag on each"
