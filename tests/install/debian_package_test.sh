#!/usr/bin/env bash
# `cpack -G DEB` builds a package that holds exactly tagpush's files, depends on the libraries that
# dpkg-shlibdeps found (libusb among them), runs nothing at install time, and whose unpacked
# binary runs. The package is built in a temporary folder; nothing is installed on this machine.
# Usage: debian_package_test.sh BUILD_DIR GOLDEN_HELP [CPACK]
set -euo pipefail
build=$(realpath "$1")
golden=$2
cpack=${3:-cpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out") >"$work/log" 2>&1 ||
  fail "cpack failed: $(cat "$work/log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/tagpush_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/out")"

# The file list: tagpush's five files, owned by root, nothing writable by others.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
expected=$(printf '%s\n' ./usr/bin/tagpush ./usr/lib/udev/rules.d/70-tagpush.rules \
  ./usr/share/bash-completion/completions/tagpush ./usr/share/man/man1/tagpush.1 \
  ./usr/share/zsh/vendor-completions/_tagpush | sort)
[ "$files" = "$expected" ] || fail "the package holds:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"
! awk '{print $2}' <<<"$listing" | grep -qv '^root/root$' || fail "files not owned by root: $listing"
! awk '{print $1}' <<<"$listing" | grep -q '^........w' || fail "files writable by others: $listing"

# The control data: the dependencies found by dpkg-shlibdeps, and no maintainer scripts, so that
# nothing is made at install time that dpkg -r would leave behind.
info=$(dpkg-deb -I "$deb")
[ "$(dpkg-deb -f "$deb" Package)" = tagpush ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libusb-1.0-0 libc6; do
  grep -Eq "(^|, )$library \(>= [^)]+\)(,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
for script in preinst postinst prerm postrm config; do
  ! grep -Eq "^ +[0-9]+ bytes, +[0-9]+ lines +\*? *$script\b" <<<"$info" || fail "the package has a $script"
done

# The binary unpacked from the package runs.
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/tagpush" --help >"$work/help" || fail "the unpacked binary's --help failed"
cmp -s "$work/help" "$golden" || fail "the unpacked binary's help screen differs from $golden"
echo "package $(basename "$deb"): five files; Depends: $depends"
