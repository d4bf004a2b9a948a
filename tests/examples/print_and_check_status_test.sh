#!/usr/bin/env bash
# examples/print-and-check-status against simulated printers: it prints the label, asks each
# printer for its host status and exits 0 when every printer is ready, 1 with a plain message for
# each flag that is set (paper out, paused, head open, ribbon out, buffer full) and 3 when the
# label was not sent or a reply cannot be read. Other fields of the reply, set, change nothing,
# and the STX and ETX that frame each line of a real reply are read through.
# Usage: print_and_check_status_test.sh SCRIPT TAGPUSH TAGPUSH_SIM
set -euo pipefail
script=$(realpath "$1")
tagpush=$(realpath "$2")
sim=$(realpath "$3")
label=$(dirname "$script")/sample-label.zpl
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/../install/test_support.sh" # $work, fail
me=print-and-check-status
# The tagpush that the script finds on PATH is the build's.
mkdir "$work/bin"
ln -s "$tagpush" "$work/bin/tagpush"
export PATH=$work/bin:/usr/bin:/bin

# printer SERIAL [LINE1 LINE2 | none]: a scenario block of a printer that answers ~HS with the
# two status lines (and the third, the same each time), or answers nothing.
printer() {
  printf 'usb-printer\n  serial "%s"\n' "$1"
  [ "${2:-}" != none ] || return 0
  printf '  reply "~HS"\n    packet "%s\\r\\n"\n    packet "%s\\r\\n"\n' "$2" "$3"
  printf '    packet "\\x021234,0\\x03\\r\\n"\n    zero-length\n'
}

# run NAME STATUS MESSAGES ARGS...: runs the script under $work/NAME.scenario; its status must be
# STATUS and the lines it writes to standard error MESSAGES (lines parted by "|"; "" for none).
run() {
  local name=$1 status=$2 messages=$3 got=0
  shift 3
  (cd "$work" && "$sim" "$name.scenario" -- "$script" "$@") >"$work/out" 2>"$work/err" || got=$?
  [ "$got" -eq "$status" ] || fail "$name: status $got, not $status:"$'\n'"$(cat "$work/out" "$work/err")"
  local said
  said=$(grep "^$me: " "$work/err" | sed "s/^$me: //" | tr '\n' '|' | sed 's/|$//') || true
  [ "$said" = "$messages" ] || fail "$name: said [$said], not [$messages]:"$'\n'"$(cat "$work/err")"
}

ok1=030,0,0,1245,000,0,0,0,000,0,0,0
ok2=000,0,0,0,0,2,4,0,00000000,1,000
# Each flag set alone, then all at once; the messages name the printer by tagpush's words.
who="Label Printer, Serial=K1W"
while IFS='|' read -r name line1 line2 messages; do
  printer K1W "$line1" "$line2" >"$work/$name.scenario"
  status=1
  [ -n "$messages" ] || status=0
  run "$name" "$status" "$messages" -f "$label"
  if [ "$status" -eq 0 ]; then
    [ "$(cat "$work/out")" = "Sent 94 bytes to printer: $who"$'\n'"$who: ready" ] ||
      fail "$name: printed $(cat "$work/out")"
  fi
done <<TABLE
healthy|$ok1|$ok2|
framed|$(printf '\002')$ok1$(printf '\003')|$(printf '\002')$ok2$(printf '\003')|
busy|030,0,0,1245,002,0,0,1,000,0,0,0|000,0,0,0,1,2,4,1,00000003,1,005|
paper-out|030,1,0,1245,000,0,0,0,000,0,0,0|$ok2|$who: out of paper
paused|030,0,1,1245,000,0,0,0,000,0,0,0|$ok2|$who: paused
buffer-full|030,0,0,1245,000,1,0,0,000,0,0,0|$ok2|$who: receive buffer full
head-open|$ok1|000,0,1,0,0,2,4,0,00000000,1,000|$who: print head open
ribbon-out|$ok1|000,0,0,1,0,2,4,0,00000000,1,000|$who: out of ribbon
framed-paper-out|$(printf '\002')030,1,0,1245,000,0,0,0,000,0,0,0$(printf '\003')|$ok2|$who: out of paper
everything|030,1,1,1245,000,1,0,0,000,0,0,0|000,0,1,1,0,2,4,0,00000000,1,000|$who: out of paper|$who: paused|$who: print head open|$who: out of ribbon|$who: receive buffer full
TABLE

# TAGPUSH names the tagpush to run where PATH has none.
TAGPUSH=$tagpush PATH=/usr/bin:/bin run healthy 0 "" -f "$label"
# The printer got the label, then the question.
[ "$(grep -A1 -xF '    ^XZ\n' "$work/err" | tail -1)" = '    ~HS\n' ] ||
  fail "the printer did not get the label, then ~HS: $(cat "$work/err")"

# No reply, or one that is not a host status: the status is unknown (3).
printer K1W none >"$work/silent.scenario"
run silent 3 "$who: no host status reply could be read" -f "$label"
printer K1W "OK" "" >"$work/garbled.scenario"
run garbled 3 "$who: no host status reply could be read" -f "$label"
# Two printers, each asked: the one that is out of paper is named, the other is ready. With
# --serial, only the one named is printed to and asked.
{ printer K1W "$ok1" "$ok2"; printer K2W 030,1,0,1245,000,0,0,0,000,0,0,0 "$ok2"; } >"$work/two.scenario"
run two 1 "Label Printer, Serial=K2W: out of paper" -f "$label"
grep -qx "$who: ready" "$work/out" || fail "two printers: the first is not ready: $(cat "$work/out")"
run two 0 "" -f "$label" --serial K1W
[ "$(grep -A1 '^USB printer 2:' "$work/err" | tail -1)" = "  received nothing" ] ||
  fail "--serial K1W: the other printer got something: $(cat "$work/err")"
run two 1 "Label Printer, Serial=K2W: out of paper" -file "$label" -s K2W
# No printer: the label is not sent (3); a bad command line (2).
: >"$work/none.scenario"
run none 3 "the label was not sent to every printer (see above)" -f "$label"
run none 2 "" --ip 127.0.0.1
grep -qx "usage: $me -f LABEL \[--serial SERIAL\]" "$work/err" || fail "no usage line: $(cat "$work/err")"
echo "print-and-check-status: ready, each flag, framing, other fields, no reply, two printers, no printer, usage"
