#!/usr/bin/env bash
# `cpack -G DEB` builds a tagpush package that holds exactly tagpush's files (the man page and the
# changelog compressed as Debian wants, the copyright beside it), depends on the libraries that
# dpkg-shlibdeps found (libusb among them), runs nothing at install time, and whose unpacked
# binary is stripped and runs. The package is built in a temporary folder; nothing is installed on
# this machine.
# Usage: debian_package_test.sh BUILD_DIR GOLDEN_HELP [CPACK]
set -euo pipefail
build=$(realpath "$1")
golden=$2
cpack=${3:-cpack}
here=$(dirname "$0")
# shellcheck source=tests/install/packages.sh
source "$here/packages.sh" # $work, fail, make_packages
make_packages "$build" "$cpack"
deb=$tagpush_deb

# The file list: tagpush's files, owned by root, nothing writable by others.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
expected=$(printf '%s\n' ./usr/bin/tagpush ./usr/lib/udev/rules.d/70-tagpush.rules \
  ./usr/share/bash-completion/completions/tagpush ./usr/share/man/man1/tagpush.1.gz \
  ./usr/share/doc/tagpush/copyright ./usr/share/doc/tagpush/changelog.gz \
  ./usr/share/zsh/vendor-completions/_tagpush | sort)
[ "$files" = "$expected" ] || fail "the package holds:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"
! awk '{print $2}' <<<"$listing" | grep -qv '^root/root$' || fail "files not owned by root: $listing"
! awk '{print $1}' <<<"$listing" | grep -q '^........w' || fail "files writable by others: $listing"

# The control data: the name, the architecture, the dependencies found by dpkg-shlibdeps, and no
# maintainer scripts, so that nothing is made at install time that dpkg -r would leave behind.
info=$(dpkg-deb -I "$deb")
[ "$(dpkg-deb -f "$deb" Package)" = tagpush ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libusb-1.0-0 libc6; do
  grep -Eq "(^|, )$library \(>= [^)]+\)(,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
for script in preinst postinst prerm postrm config; do
  ! grep -Eq "^ +[0-9]+ bytes, +[0-9]+ lines +\*? *$script\b" <<<"$info" || fail "the package has a $script"
done

dpkg-deb -x "$deb" "$work/root"
# The man page is the built one, compressed without a name or time stamp (gzip -9n), and the
# changelog's latest entry is this version.
gzip -dc "$work/root/usr/share/man/man1/tagpush.1.gz" | cmp -s - "$build/tagpush.1" ||
  fail "the packaged man page is not $build/tagpush.1"
[ "$(od -An -tu4 -j4 -N4 "$work/root/usr/share/man/man1/tagpush.1.gz" | tr -d ' ')" = 0 ] ||
  fail "the man page's gzip header holds a time stamp"
top=$(gzip -dc "$work/root/usr/share/doc/tagpush/changelog.gz" | head -1)
[[ $top == "tagpush ($version) "* ]] || fail "the changelog's latest entry is not $version: $top"

# The binary unpacked from the package is stripped and runs.
binary=$work/root/usr/bin/tagpush
[[ $(file -b "$binary") == *", stripped"* ]] || fail "the binary is not stripped: $(file -b "$binary")"
"$binary" --help >"$work/help" || fail "the unpacked binary's --help failed"
cmp -s "$work/help" "$golden" || fail "the unpacked binary's help screen differs from $golden"
echo "package $(basename "$deb"): seven files; Depends: $depends"
