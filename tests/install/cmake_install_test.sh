#!/usr/bin/env bash
# `cmake --install` into a staging folder puts exactly the expected files in place, for the
# default prefix and for /usr (where zsh's folder differs), the installed binary runs, and the
# installed man page's header carries the project's version. The build has the simulator (the
# tests need it), so tagpush-sim and its files come too, unless only the component tagpush is
# installed.
# Usage: cmake_install_test.sh BUILD_DIR GOLDEN_HELP CMAKE VERSION
set -euo pipefail
build=$1
golden=$2
cmake=$3
version=$4
examples=$(dirname "$0")/../../examples
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/test_support.sh" # $work, fail, render_man_page

# check PREFIX ZSH_FOLDER [COMPONENT]
check() {
  local prefix=$1 zsh_folder=$2 component=${3:-} stage=$work/stage-${1//\//_}-${3:-all}
  local only=()
  [ -z "$component" ] || only=(--component "$component")
  DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" "${only[@]}" >"$work/log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/log")"
  local expected
  expected=$({
    printf '%s\n' \
      "$prefix/bin/tagpush" \
      "$prefix/lib/udev/rules.d/70-tagpush.rules" \
      "$prefix/share/bash-completion/completions/tagpush" \
      "$prefix/share/doc/tagpush/changelog.gz" \
      "$prefix/share/doc/tagpush/copyright" \
      "$prefix/share/man/man1/tagpush.1.gz" \
      "$prefix/share/zsh/$zsh_folder/_tagpush"
    if [ -z "$component" ]; then
      printf '%s\n' "$prefix/bin/tagpush-sim" "$prefix/share/man/man1/tagpush-sim.1.gz" \
        "$prefix/share/doc/tagpush-sim/changelog.gz" "$prefix/share/doc/tagpush-sim/copyright" \
        "$prefix/share/doc/tagpush-sim/examples/sample-label.zpl"
      for scenario in "$examples"/*.scenario; do
        echo "$prefix/share/doc/tagpush-sim/examples/$(basename "$scenario")"
      done
    fi
  } | sort)
  local actual
  actual=$(cd "$stage" && find . ! -type d | sed 's/^\.//' | sort)
  [ "$actual" = "$expected" ] || fail "prefix $prefix installed:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
  [ -x "$stage$prefix/bin/tagpush" ] || fail "the binary is not executable"
  "$stage$prefix/bin/tagpush" --help >"$work/help" || fail "the installed binary's --help failed"
  cmp -s "$work/help" "$golden" || fail "the installed binary's help screen differs from $golden"
  local header page
  page=$(gzip -dc "$stage$prefix/share/man/man1/tagpush.1.gz")
  header=$(grep -m1 '^\.TH ' <<<"$page")
  [[ $header == *" \"tagpush $version\" "* ]] || fail "the man page's header lacks the version $version: $header"
  ! grep -q '@[A-Z_]*@' <<<"$page" || fail "the man page keeps a placeholder"
  # Nothing installed may be writable by others.
  local writable
  writable=$(find "$stage" -perm -o+w)
  [ -z "$writable" ] || fail "writable by others: $writable"
}
check /usr/local site-functions
check /usr vendor-completions
check /opt/tagpush site-functions
check /usr/local site-functions tagpush
echo "cmake --install: exactly the expected files under /usr/local, /usr and /opt/tagpush, and of tagpush alone"
