#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package holds its programs as Debian links its own: each loads the shared C library
# (a NEEDED entry for libc.so.6, and the program interpreter), the package's Depends is what
# dpkg-shlibdeps finds the programs use, no lintian override ships, and lintian reports no error
# or warning. Usage: check.sh DEB (needs dpkg-dev, binutils and lintian).
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
for program in mhxsum mhxinfo; do
  path=$work/root/usr/bin/$program
  [ -x "$path" ] || fail "the package has no usr/bin/$program"
  # Whole outputs, matched afterwards: grep -q in a pipe would end readelf early and fail the pipe.
  dynamic=$(readelf -d "$path")
  headers=$(readelf -l "$path")
  [[ $dynamic == *"(NEEDED)"*"[libc.so.6]"* ]] || fail "usr/bin/$program does not load the shared C library"
  [[ $headers == *"program interpreter"* ]] || fail "usr/bin/$program has no program interpreter"
done
echo "usr/bin/mhxsum, usr/bin/mhxinfo: linked to $(readelf -d "$work/root/usr/bin/mhxinfo" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | tr '\n' ' ')"

# Depends, as dpkg-shlibdeps gives it for the programs (it wants a debian/control to sit beside).
mkdir "$work/root/debian"
touch "$work/root/debian/control"
shlibs=$(cd "$work/root" && dpkg-shlibdeps -O usr/bin/mhxsum usr/bin/mhxinfo 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$shlibs" ] || fail "dpkg-shlibdeps finds no shared library the programs use"
[ "$depends" = "$shlibs" ] || fail "Depends: $depends; dpkg-shlibdeps gives: $shlibs"
echo "Depends: $depends"

overrides=$(dpkg-deb -c "$deb" | grep 'lintian' || true)
[ -z "$overrides" ] || fail "the package ships a lintian override: $overrides"
lintian --fail-on error,warning "$deb" || fail "lintian reports an error or a warning"
echo "lintian: no error, no warning, no override"
