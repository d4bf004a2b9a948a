# Sourced by the install tests. Gives them a temporary folder, $work, removed when the test exits;
# `fail MESSAGE`, which ends the test (its line names $fail_context when a test sets one);
# `render_man_page PAGE`, which sets $text to the page as plain text; `run_lintian`; and
# `own_network_example`.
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

# own_network_example EXAMPLES TRY: writes $work/network.scenario, the network example of the
# folder EXAMPLES with its printer moved to a loopback address of this test's own, and sets
# $address to it. Two runs at once (two users, two clones) would otherwise meet at the example's
# one address; TRY (1, 2, ...) gives the next address when another program holds this one. The
# addresses are spread by process id, as the simulator spreads its own.
own_network_example() {
  local n=$((($$ * 64 + 32 + $2) % (250 * 250 * 250)))
  address=127.$((n / 62500 + 1)).$((n / 250 % 250 + 1)).$((n % 250 + 1))
  sed "s/^network-printer 127\.0\.0\.77\$/network-printer $address/" "$1/demo-network.scenario" \
    >"$work/network.scenario"
  grep -qx "network-printer $address" "$work/network.scenario" ||
    fail "the network example names no printer at 127.0.0.77: $(cat "$1/demo-network.scenario")"
}

# Whether a simulator's report in REPORT says that the scenario's address is held by another
# program: the one refusal that a new address mends.
address_taken() {
  grep -q "^tagpush-sim: net printer: port 9100 of .* is taken$" "$1"
}
