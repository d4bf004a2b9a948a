#!/usr/bin/env bash
# The built man page of tagpush-sim renders without a warning, names every block and setting that
# the scenario parser knows and every exit status of the simulator, and its example scenarios are
# accepted by the simulator.
# Usage: sim_man_page_test.sh MAN_PAGE SIM_SOURCE_DIR TAGPUSH_SIM_BINARY
set -euo pipefail
page=$1
sources=$2
sim=$3
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/test_support.sh" # $work, fail, render_man_page

render_man_page "$page"
for section in NAME SYNOPSIS DESCRIPTION "SCENARIO FILES" REPORT "EXIT STATUS" EXAMPLES; do
  grep -q "^$section\$" <<<"$text" || fail "no $section section"
done

# The words of the format, from the parser itself: block kinds, settings and their values.
mapfile -t words < <({
  grep -ohE '^ *\{"[a-z-]+",' "$sources"/scenario.cc
  grep -ohE 'is_keyword\([][a-z_0-9]+, "[a-z-]+"\)' "$sources"/*.cc
  grep -ohE '\{"[a-z-]+", *EndpointLayout::' "$sources"/*.cc
} | grep -oE '"[a-z-]+"' | tr -d '"' | sort -u)
((${#words[@]} >= 40)) || fail "found only ${#words[@]} words in the parser: ${words[*]}"
for word in "${words[@]}"; do
  grep -qE -- "(^|[^-a-z])$word([^-a-z]|$)" <<<"$text" || fail "the page does not mention '$word'"
done

# Every status the simulator's usage names, besides the command's own.
exit_section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text")
mapfile -t statuses < <("$sim" --help | grep -oE '\b1[0-9]{2}\b' | sort -u)
((${#statuses[@]} >= 2)) || fail "the usage names no status: $("$sim" --help)"
for status in "${statuses[@]}"; do
  grep -qE "^ +$status\$|^ +$status  " <<<"$exit_section" || fail "EXIT STATUS lacks status $status"
done

# The example scenarios of the page (the .EX blocks that open a printer block), as a user would
# copy them: the simulator accepts each and attaches its printers.
awk -v dir="$work" '
  /^\.EX/ { inside = 1; file = ""; next }
  /^\.EE/ { inside = 0; next }
  inside && file == "" && /^(usb|network)\\-printer/ { file = dir "/example" ++count ".scenario" }
  inside && file != "" { print > file }
' "$page"
sed -i -e 's/\\-/-/g' -e 's/\\(dq/"/g' -e 's/\\(rs/\\/g' -e "s/\\\\(aq/'/g" "$work"/*.scenario
mapfile -t examples < <(ls "$work"/*.scenario)
((${#examples[@]} >= 2)) || fail "the page has ${#examples[@]} example scenarios"
attach() {
  "$sim" "$work/own.scenario" -- true >/dev/null 2>"$work/err"
}
for example in "${examples[@]}"; do
  with_own_addresses "$example" "$work/err" attach
  [ "$status" -eq 0 ] ||
    fail "the simulator refused the example"$'\n'"$(cat "$example")"$'\n'"$(cat "$work/err")"
done
echo "tagpush-sim man page: no warning; ${#words[@]} words of the format, statuses ${statuses[*]}, ${#examples[@]} examples"
