#!/usr/bin/env bash
# `cmake --install` into a staging folder puts exactly the expected files in place, for the
# default prefix and for /usr (where zsh's folder differs), the installed binary runs, and the
# installed man page's header carries the project's version. The build has the simulator (the
# tests need it), so tagpush-sim and its files come too, unless only the component tagpush is
# installed. The programs are installed stripped, and their debugging information is kept in a
# file named by their build id, to which each is linked; `--strip` keeps no such file. The
# command that doc/building.md gives to undo an install removes every file it made, staged or not.
# Usage: cmake_install_test.sh BUILD_DIR GOLDEN_HELP CMAKE VERSION
set -euo pipefail
build=$1
golden=$2
cmake=$3
version=$4
examples=$(dirname "$0")/../../examples
install_doc=$(dirname "$0")/../../doc/building.md
# shellcheck source=tests/install/test_support.sh
source "$(dirname "$0")/test_support.sh" # $work, fail, render_man_page

# The names of a program's sections, one a line.
section_names() {
  readelf -S -W "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p'
}

# The build id of a program, from its notes.
build_id() {
  readelf -n "$1" | sed -n 's/^ *Build ID: \([0-9a-f]*\)$/\1/p'
}

# The debugging information of PROGRAM (built), under PREFIX.
debug_file() {
  local id
  id=$(build_id "$1")
  [ ${#id} -ge 3 ] || fail "$1 has no build id"
  echo "$2/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
}

# check_stripped INSTALLED BUILT DEBUG_FILE: the installed program has neither symbols nor
# debugging information; DEBUG_FILE (or none when empty) holds the build's, and the program's
# debug link names it with its CRC-32 (the same as gzip's), so that a debugger takes this file only.
check_stripped() {
  local installed=$1 built=$2 debug=$3 sections
  sections=$(section_names "$installed")
  ! grep -Eq '^\.(debug_[a-z_]+|symtab|comment)$' <<<"$sections" ||
    fail "$installed keeps: $(grep -E '^\.(debug|symtab|comment)' <<<"$sections" | tr '\n' ' ')"
  grep -qx .debug_info <<<"$(section_names "$built")" || fail "the build's $built has no debugging information"
  if [ -z "$debug" ]; then
    ! grep -qx .gnu_debuglink <<<"$sections" || fail "$installed links to debugging information"
    return
  fi
  [ -f "$debug" ] && [ ! -x "$debug" ] || fail "no debug file $debug, or it is executable"
  grep -qx .debug_info <<<"$(section_names "$debug")" || fail "$debug holds no debugging information"
  [ "$(build_id "$debug")" = "$(build_id "$built")" ] || fail "$debug is not of the build's $built"
  [ "$(build_id "$installed")" = "$(build_id "$built")" ] || fail "$installed lost its build id"
  objcopy --dump-section .gnu_debuglink="$work/link" "$installed" "$work/unused" ||
    fail "$installed has no debug link"
  [ "$(head -c "$(basename "$debug" | wc -c)" "$work/link" | tr -d '\0')" = "$(basename "$debug")" ] ||
    fail "$installed's debug link names $(tr -d '\0' <"$work/link" | head -c 80)"
  [ "$(tail -c 4 "$work/link" | od -An -tx1)" = "$(gzip -c "$debug" | tail -c 8 | head -c 4 | od -An -tx1)" ] ||
    fail "$installed's debug link has another checksum than $debug"
}

# check PREFIX ZSH_FOLDER [COMPONENT [--strip]]
check() {
  local prefix=$1 zsh_folder=$2 component=${3:-} strip=${4:-} stage=$work/stage-${1//\//_}-${3:-all}${4:-}
  local only=()
  [ -z "$component" ] || only=(--component "$component")
  [ -z "$strip" ] || only+=("$strip")
  DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" "${only[@]}" >"$work/log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/log")"
  local tagpush_debug='' sim_debug=''
  if [ -z "$strip" ]; then
    tagpush_debug=$(debug_file "$build/tagpush" "$prefix")
    sim_debug=$(debug_file "$build/tests/tagpush-sim" "$prefix")
  fi
  local expected
  expected=$({
    printf '%s\n' ${tagpush_debug:+"$tagpush_debug"} \
      "$prefix/bin/tagpush" \
      "$prefix/lib/udev/rules.d/70-tagpush.rules" \
      "$prefix/share/bash-completion/completions/tagpush" \
      "$prefix/share/doc/tagpush/changelog.gz" \
      "$prefix/share/doc/tagpush/copyright" \
      "$prefix/share/man/man1/tagpush.1.gz" \
      "$prefix/share/zsh/$zsh_folder/_tagpush"
    if [ -z "$component" ]; then
      printf '%s\n' ${sim_debug:+"$sim_debug"} "$prefix/bin/tagpush-sim" "$prefix/share/man/man1/tagpush-sim.1.gz" \
        "$prefix/share/doc/tagpush-sim/changelog.gz" "$prefix/share/doc/tagpush-sim/copyright" \
        "$prefix/share/doc/tagpush-sim/examples/sample-label.zpl" \
        "$prefix/share/doc/tagpush-sim/examples/print-and-check-status"
      for scenario in "$examples"/*.scenario; do
        echo "$prefix/share/doc/tagpush-sim/examples/$(basename "$scenario")"
      done
    fi
  } | sort)
  local actual
  actual=$(cd "$stage" && find . ! -type d | sed 's/^\.//' | sort)
  [ "$actual" = "$expected" ] || fail "prefix $prefix installed:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
  [ -x "$stage$prefix/bin/tagpush" ] || fail "the binary is not executable"
  check_stripped "$stage$prefix/bin/tagpush" "$build/tagpush" "${tagpush_debug:+$stage$tagpush_debug}"
  [ -n "$component" ] ||
    check_stripped "$stage$prefix/bin/tagpush-sim" "$build/tests/tagpush-sim" "${sim_debug:+$stage$sim_debug}"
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
  # The documented undo, as given there, run with the same DESTDIR: no file is left, and the
  # manifest names every file that was there.
  # A component's install has a manifest of its own, which the document names.
  local manifest=install_manifest${component:+_$component}.txt
  grep -qF "$undo" "$install_doc" || fail "doc/building.md no longer gives the undo command: $undo"
  grep -qF "\`$manifest\`" "$install_doc" || fail "doc/building.md does not name $manifest"
  (cd "$work" && DESTDIR=$stage sh -c "${undo/install_manifest.txt/$manifest}") || fail "the undo command failed"
  local left
  left=$(cd "$stage" && find . ! -type d)
  [ -z "$left" ] || fail "the undo left: $left"
}
# Undoes the last install, from its manifest (paths without DESTDIR), in the documented build folder.
# shellcheck disable=SC2016 # expanded by the shell that runs it
undo='while IFS= read -r f || [ -n "$f" ]; do rm -f -- "$DESTDIR$f"; done < build-release/install_manifest.txt'
ln -s "$(realpath "$build")" "$work/build-release"

check /usr/local site-functions
check /usr vendor-completions
check /opt/tagpush site-functions
check /usr/local site-functions tagpush
check /usr/local site-functions "" --strip
echo "cmake --install: exactly the expected files under /usr/local, /usr and /opt/tagpush, of tagpush alone" \
  "and stripped only; stripped programs, their debugging information by build id; the undo leaves nothing"
