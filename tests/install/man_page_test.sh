#!/usr/bin/env bash
# The built man page renders without a warning and documents every option that the help screen
# lists, the Wi-Fi actions and every exit status.
# Usage: man_page_test.sh MAN_PAGE TAGPUSH_BINARY
set -euo pipefail
page=$1
binary=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"

text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
grep -q '^SYNOPSIS' <<<"$text" || fail "no SYNOPSIS section"
mapfile -t options < <("$binary" --help | grep -E '^  -' | grep -oE -- '(^  |, )-[-a-z]+' | sed 's/^[ ,]*//')
((${#options[@]} >= 10)) || fail "found only ${options[*]} on the help screen"
for option in "${options[@]}" connect autoconnect scan getip; do
  grep -qE -- "(^|[^-a-z])$option([^-a-z]|$)" <<<"$text" || fail "the page does not mention $option"
done
exit_section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text")
for status in 0 1 2 3; do
  grep -qE "^ +$status\$|^ +$status  " <<<"$exit_section" || fail "EXIT STATUS lacks status $status"
done
tr -s ' \n' '  ' <<<"$text" | grep -q 'udevadm control --reload' || fail "the page does not say how to apply the udev rule"
echo "man page: no warning; options ${options[*]} documented"
