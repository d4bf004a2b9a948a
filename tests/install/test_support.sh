# Sourced by the install tests. Gives them a temporary folder, $work, removed when the test exits;
# `fail MESSAGE`, which ends the test (its line names $fail_context when a test sets one);
# `render_man_page PAGE`, which sets $text to the page as plain text; `run_lintian`; and
# `own_scenario` and `own_network_example`, with `address_taken`.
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

# own_network_example EXAMPLES TRY: the same for the network example of the folder EXAMPLES,
# which must have its printer there.
own_network_example() {
  own_scenario "$1/demo-network.scenario" "$2"
  grep -qx "network-printer $address" "$work/own.scenario" ||
    fail "the network example names no network printer: $(cat "$1/demo-network.scenario")"
}

# Whether a simulator's report in REPORT says that the scenario's address is held by another
# program: the one refusal that a new address mends.
address_taken() {
  grep -q "^tagpush-sim: net printer: port 9100 of .* is taken$" "$1"
}
