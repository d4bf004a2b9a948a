# Sourced by the install tests. Gives them a temporary folder, $work, removed when the test exits;
# `fail MESSAGE`, which ends the test (its line names $fail_context when a test sets one); and
# `render_man_page PAGE`, which sets $text to the page as plain text.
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
