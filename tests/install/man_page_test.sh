#!/usr/bin/env bash
# The built man page renders without a warning, and the options, Wi-Fi actions and exit statuses
# that it documents are exactly those the program has: the options of the help screen (drawn from
# the option table), the actions that the Wi-Fi mode takes and the statuses of
# src/common/exit_status.h.
# Usage: man_page_test.sh MAN_PAGE TAGPUSH_BINARY SOURCE_DIR
set -euo pipefail
page=$1
binary=$2
source=$3
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/test_support.sh" # $work, fail, render_man_page

render_man_page "$page"
grep -q '^SYNOPSIS' <<<"$text" || fail "no SYNOPSIS section"
mapfile -t options < <("$binary" --help | grep -E '^  -' | grep -oE -- '(^  |, )-[-a-z]+' | sed 's/^[ ,]*//')
((${#options[@]} >= 10)) || fail "found only ${options[*]} on the help screen"

# The tags (the line after each .TP) of one part of the page source: from the line that matches
# START to the next .SH or .SS heading.
tags() {
  awk -v start="$1" '
    $0 ~ start { inside = 1; next }
    inside && /^\.S[HS] / { exit }
    inside && tag { print; tag = 0 }
    inside && /^\.TP/ { tag = 1 }' "$page"
}
# The sorted set of its lines, as one line.
set_of() { sort -u | tr '\n' ' ' | sed 's/ $//'; }
# compare WHAT PAGE_SET PROGRAM_SET
compare() {
  [ -n "$3" ] || fail "found no $1 in the program"
  [ "$2" = "$3" ] || fail "the page documents the $1 {$2}, the program has {$3}"
}
option_words() { sed 's/\\-/-/g' | grep -oE -- '(^|[ "])--?[a-z]+' | sed 's/^[ "]*//'; }

program_options=$(printf '%s\n' "${options[@]}" | set_of)
program_actions=$(grep -oE 'name == "[a-z]+"' "$source/src/wifi/wifi_mode.cc" | cut -d'"' -f2 | set_of)
program_statuses=$(grep -oE 'constexpr int k[A-Za-z]+ = [0-9]+;' "$source/src/common/exit_status.h" |
  grep -oE '[0-9]+;' | tr -d ';' | set_of)

# The rendered page mentions each of them.
for word in "${options[@]}" $program_actions; do
  grep -qE -- "(^|[^-a-z])$word([^-a-z]|$)" <<<"$text" || fail "the page does not mention $word"
done
exit_section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text")
for status in $program_statuses; do
  grep -qE "^ +$status\$|^ +$status  " <<<"$exit_section" || fail "EXIT STATUS lacks status $status"
done

# And its source documents exactly them: the tags of OPTIONS, of the Wi-Fi actions and of EXIT STATUS.
page_options=$(tags '^\.SH OPTIONS' | option_words | set_of)
compare options "$page_options" "$program_options"
# The synopsis may name only options the program has.
while read -r option; do
  grep -qxF -- "$option" < <(printf '%s\n' "${options[@]}") ||
    fail "the synopsis names $option, which the program does not have"
done < <(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | option_words)

page_actions=$(tags '^\.SS Wi-Fi setup' | awk '{ print $2 }' | set_of)
compare "Wi-Fi actions" "$page_actions" "$program_actions"

page_statuses=$(tags '^\.SH EXIT STATUS' | awk '{ print $2 }' | set_of)
compare "exit statuses" "$page_statuses" "$program_statuses"

tr -s ' \n' '  ' <<<"$text" | grep -q 'udevadm control --reload' || fail "the page does not say how to apply the udev rule"
echo "man page: no warning; options {$page_options}, actions {$page_actions}, statuses {$page_statuses} as in the program"
