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
# mhxinfo.exe agrees with the native mhxinfo on the example image.
# (Without -p: a fix that patches names mhxsum as each was called.)
native=$(cd examples && ../build/mhxinfo -ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx paged.mhx || true)
windows=$(cd examples && wine "$unpacked/$zip/mhxinfo.exe" -ran 7F8000,7FBFFF,7FC000,7FFFFF -mhx paged.mhx | tr -d '\r' || true)
[ "$native" = "$windows" ] || { echo "mhxinfo.exe's report differs from mhxinfo's"; diff <(echo "$native") <(echo "$windows"); exit 1; }
echo "mhxinfo.exe: the same report as mhxinfo"
# mhxinfo.exe takes its arguments as typed: a wildcard is a name, not a list of files.
wildcard=$(cd "$unpacked/$zip/examples" && wine ../mhxinfo.exe -ran 10000,113FF -mhx 'firm*.mhx' 2>&1 | tr -d '\r' || true)
[ "$wildcard" = "ERROR#102: MHX file not found: firm*.mhx" ] || { echo "mhxinfo.exe expanded a wildcard: $wildcard"; exit 1; }
echo "mhxinfo.exe: arguments as typed"
