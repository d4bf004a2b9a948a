#!/usr/bin/env bash
# `cmake --install` into a staging folder puts exactly the expected files in place, for the
# default prefix and for /usr (where zsh's folder differs), the installed binary runs, and the
# installed man page's header carries the project's version.
# Usage: cmake_install_test.sh BUILD_DIR GOLDEN_HELP CMAKE VERSION
set -euo pipefail
build=$1
golden=$2
cmake=$3
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check PREFIX ZSH_FOLDER
check() {
  local prefix=$1 zsh_folder=$2 stage=$work/stage-${1//\//_}
  DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/log")"
  local expected
  expected=$(printf '%s\n' \
    "$prefix/bin/tagpush" \
    "$prefix/lib/udev/rules.d/70-tagpush.rules" \
    "$prefix/share/bash-completion/completions/tagpush" \
    "$prefix/share/man/man1/tagpush.1" \
    "$prefix/share/zsh/$zsh_folder/_tagpush" | sort)
  local actual
  actual=$(cd "$stage" && find . ! -type d | sed 's/^\.//' | sort)
  [ "$actual" = "$expected" ] || fail "prefix $prefix installed:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
  [ -x "$stage$prefix/bin/tagpush" ] || fail "the binary is not executable"
  "$stage$prefix/bin/tagpush" --help >"$work/help" || fail "the installed binary's --help failed"
  cmp -s "$work/help" "$golden" || fail "the installed binary's help screen differs from $golden"
  local header
  header=$(grep -m1 '^\.TH ' "$stage$prefix/share/man/man1/tagpush.1")
  [[ $header == *" \"tagpush $version\" "* ]] || fail "the man page's header lacks the version $version: $header"
  ! grep -q '@[A-Z_]*@' "$stage$prefix/share/man/man1/tagpush.1" || fail "the man page keeps a placeholder"
  # Nothing installed may be writable by others.
  local writable
  writable=$(find "$stage" -perm -o+w)
  [ -z "$writable" ] || fail "writable by others: $writable"
}
check /usr/local site-functions
check /usr vendor-completions
check /opt/tagpush site-functions
echo "cmake --install: exactly the expected files under /usr/local, /usr and /opt/tagpush"
