#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-compiles the static Windows console mhxsum.exe, packs the Windows zip, unpacks it and runs
# the end-to-end table against the unpacked mhxsum.exe under wine. Needs the native build in build/
# (for the table's runner), MinGW-w64, mandoc and wine.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DMHXSUM_TESTS=OFF -DMHXSUM_WERROR=ON >/dev/null
cmake --build build-win -j2 >/dev/null
(cd build-win && cpack >/dev/null)
unpacked=$(mktemp -d)

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$OLDPWD"/build-win/mhxsum-*-win64.zip)
zip=$(ls "$unpacked")
for file in mhxsum.exe mhxinfo.exe README.md LICENSE mhxsum.txt mhxinfo.txt examples/firmware.mhx examples/paged.mhx \
            examples/unordered.mhx examples/banked.s19 examples/firmware.opt; do
  [ -s "$unpacked/$zip/$file" ] || { echo "the zip lacks $file"; exit 1; }
done
echo "zip $zip.zip: $(ls "$unpacked/$zip" | tr '\n' ' ')"
wineboot --init >/dev/null 2>&1
wineserver -p || true  # keep the server up, so that each run starts fast

exe=$unpacked/$zip/mhxsum.exe
MHXSUM_E2E_LAUNCHER=$(command -v wine) MHXSUM_E2E_CRLF=1 MHXSUM_E2E_PROGNAME=$(winepath -w "$exe" 2>/dev/null) \
  build/tests/e2e_tests --gtest_brief=1 --tool="$exe"
# mhxinfo.exe agrees with the native mhxinfo on the example image, but for the fix for all, which
# names mhxinfo as each was called.
# (Without -p: a fix that patches names mhxsum as each was called.)
native=$(cd examples && ../build/mhxinfo -ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx paged.mhx | grep -v '^fix all: ' || true)
windows=$(cd examples && wine "$unpacked/$zip/mhxinfo.exe" -ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx paged.mhx | tr -d '\r' |
          grep -v '^fix all: ' || true)
[ "$native" = "$windows" ] || { echo "mhxinfo.exe's report differs from mhxinfo's"; diff <(echo "$native") <(echo "$windows"); exit 1; }
echo "mhxinfo.exe: the same report as mhxinfo"
# mhxinfo.exe takes its arguments as typed: a wildcard is a name, not a list of files.
wildcard=$(cd "$unpacked/$zip/examples" && wine ../mhxinfo.exe -ran 10000,113FF -mhx 'firm*.mhx' 2>&1 | tr -d '\r' || true)
[ "$wildcard" = "ERROR#102: MHX file not found: firm*.mhx" ] || { echo "mhxinfo.exe expanded a wildcard: $wildcard"; exit 1; }
echo "mhxinfo.exe: arguments as typed"

# mhxinfo.exe --fix on the pitfall images writes the same bytes as the native mhxinfo --fix (records
# sorted, holes filled, S1 data as S2, the value patched; line ends as the input's), refuses the same
# way, and its fix for all, quoted for Windows, runs under cmd as printed.
fixdir=$(mktemp -d)
cp examples/*.mhx examples/*.s19 "$fixdir"
printf 'S00600004844521B\nS113100000112233445566778899AABBCCDDEEFFE4\nS9030000FC\n' > "$fixdir/s1lf.s19"
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086  # the arguments are split as a shell would
  (cd "$fixdir" && "$OLDPWD/build/mhxinfo" --fix "native-$name" $args > /dev/null) || true
  # shellcheck disable=SC2086
  (cd "$fixdir" && wine "$unpacked/$zip/mhxinfo.exe" --fix "windows-$name" $args > /dev/null 2>&1) || true
  cmp "$fixdir/native-$name" "$fixdir/windows-$name" || { echo "mhxinfo.exe --fix $args wrote other bytes"; exit 1; }
done <<'ROWS'
paged.mhx|-ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx paged.mhx -p 7FBFFE
unordered.mhx|-ran 7F8000,7FFFFF -mhx unordered.mhx -p 7F805E
firmware.mhx|--big-endian -ran 10000,113FF -mhx firmware.mhx -p 113FE
firmware00.mhx|--fill 00 -ran 10000,113FF -mhx firmware.mhx
s1lf.s19|-ran 1000,101F -mhx s1lf.s19 -p 101E
ROWS
refused=$(cd "$fixdir" && wine "$unpacked/$zip/mhxinfo.exe" --fix .\\paged.mhx -ran 7F8000,7FFFFF -mhx paged.mhx 2>&1 | tr -d '\r'; echo "status $?")
[ "$refused" = "$(printf 'mhxinfo: --fix: .\\paged.mhx is the image read, which the fix never writes: name another file\nstatus 1')" ] ||
  { echo "mhxinfo.exe --fix over its own image: $refused"; exit 1; }
mkdir "$fixdir/my folder"
cp examples/paged.mhx "$fixdir/my folder/it's.mhx"
line=$(cd "$fixdir" && wine "$unpacked/$zip/mhxinfo.exe" -ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx "my folder\\it's.mhx" | tr -d '\r' |
       sed -n 's/^fix all: //p' || true)
case "$line" in *'.exe" --fix fixed.mhx -ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx "my folder\it'"'"'s.mhx"') ;;
  *) echo "mhxinfo.exe's fix for all is not quoted for Windows: $line"; exit 1 ;; esac
(cd "$fixdir" && "$OLDPWD/build/mhxinfo" --fix native-all.mhx -ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx paged.mhx > /dev/null) || true
printf '@%s\r\n' "$line" > "$fixdir/fixall.cmd"
(cd "$fixdir" && wine cmd /c fixall.cmd > /dev/null 2>&1) || true
cmp "$fixdir/fixed.mhx" "$fixdir/native-all.mhx" || { echo "mhxinfo.exe's fix for all did not run under cmd: $line"; exit 1; }
rm -rf "$fixdir"
echo "mhxinfo.exe --fix: the same images as mhxinfo --fix, the same refusal, its fix for all runs under cmd"
