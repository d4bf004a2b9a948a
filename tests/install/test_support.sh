# Sourced by the install tests. Gives them a temporary folder, $work, removed when the test exits;
# `fail MESSAGE`, which ends the test (its line names $fail_context when a test sets one);
# `render_man_page PAGE`, which sets $text to the page as plain text; and `run_lintian`.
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
