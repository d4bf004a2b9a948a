# Sourced by the install tests. Gives them a temporary folder, $work, removed when the test exits;
# `fail MESSAGE`, which ends the test (its line names $fail_context when a test sets one);
# `render_man_page PAGE`, which sets $text to the page as plain text; `run_lintian`; and
# `own_scenario` and `with_own_addresses`, which run a scenario at addresses of the test's own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL${fail_context:+ ($fail_context)}: $*" >&2
  exit 1
}

# Fails when groff fails on PAGE or warns about it; sets $text to PAGE rendered as plain text.
render_man_page() {
  local warnings
  warnings=$(groff -man -ww -z "$1" 2>&1) || fail "groff failed: $warnings"
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  text=$(groff -man -Tascii -P-cbou "$1" 2>/dev/null)
}

# run_lintian REPORT [OPTION...] PACKAGE...: runs lintian with its output in REPORT; its status is
# lintian's. No user or site configuration and no overrides, so the verdict is lintian's own; as
# root it must be told that it may run. Its temporary files go to a folder of $work: lintian
# leaves some behind (mldbm-elf-*), which must not pile up in the system's /tmp.
run_lintian() {
  local report=$1 root=()
  shift
  [ "$(id -u)" -ne 0 ] || root=(--allow-root)
  mkdir -p "$work/lintian-tmp"
  HOME=$work TMPDIR=$work/lintian-tmp lintian --no-cfg --no-override "${root[@]}" --fail-on none "$@" \
    >"$report" 2>&1
}

# own_scenario SCENARIO TRY: writes $work/own.scenario, SCENARIO with each of its network
# printers moved to a loopback address of this test's own, and sets $address to the first. Two runs
# at once (two users, two clones) would otherwise meet at the fixed addresses of the examples; TRY
# (1, 2, ...) gives other addresses when another program holds one. The addresses are spread by
# process id, as the simulator spreads its own (this test's from the 32nd of its process's share).
own_scenario() {
  awk -v base=$((($$ * 64 + 28 + $2 * 4) % (250 * 250 * 250))) '
    /^network-printer / {
      n = (base + moved++) % (250 * 250 * 250)
      $0 = sprintf("network-printer 127.%d.%d.%d", int(n / 62500) + 1, int(n / 250) % 250 + 1, n % 250 + 1)
    }
    { print }
  ' "$1" >"$work/own.scenario"
  address=$(sed -n 's/^network-printer //p' "$work/own.scenario" | head -1)
}

# Whether a simulator's report in REPORT says that the scenario's address is held by another
# program: the one refusal that a new address mends.
address_taken() {
  grep -q "^tagpush-sim: net printer: port 9100 of .* is taken$" "$1"
}

# with_own_addresses SCENARIO REPORT COMMAND...: runs COMMAND, which reads $work/own.scenario and
# $address, after own_scenario SCENARIO; and again at the next addresses (8 tries) while its status
# is 125 and REPORT says that an address was taken. Sets $status to COMMAND's.
with_own_addresses() {
  local scenario=$1 report=$2 try
  shift 2
  for try in 1 2 3 4 5 6 7 8; do
    own_scenario "$scenario" "$try"
    status=0
    "$@" || status=$?
    [ "$status" -eq 125 ] && address_taken "$report" || return 0
  done
}
