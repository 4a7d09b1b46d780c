#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux release archive as a user outside the distribution gets it: builds the static programs,
# packs mhxsum-VERSION-linux-x86_64.tar.gz, unpacks it into an empty folder, checks what it holds
# and that neither program needs a shared library (no NEEDED entry), and runs the whole end-to-end
# table against the unpacked programs in an empty environment (env -i). Needs the native build in
# build/ (for the table's runner) and readelf (binutils).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake -S . -B build-static -DMHXSUM_TESTS=OFF -DMHXSUM_STATIC_RUNTIME=ON >/dev/null
cmake --build build-static -j2 >/dev/null
(cd build-static && cpack >/dev/null)
archive=$(ls build-static/mhxsum-*-linux-x86_64.tar.gz)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
tar -xzf "$archive" -C "$unpacked"

# One folder, named as the archive, holding exactly these files.
folder=$(basename "$archive" .tar.gz)
[ "$(ls "$unpacked")" = "$folder" ] || { echo "the archive does not unpack into $folder/: $(ls "$unpacked")"; exit 1; }
want="LICENSE README.md examples/banked.s19 examples/firmware.mhx examples/firmware.opt examples/paged.mhx
examples/unordered.mhx man/mhxinfo.1 man/mhxsum.1 mhxinfo mhxsum"
got=$(cd "$unpacked/$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$(echo "$want" | tr ' ' '\n' | LC_ALL=C sort)" ] || { echo "the archive holds:"; echo "$got"; exit 1; }
for file in $want; do
  [ -s "$unpacked/$folder/$file" ] || { echo "the archive's $file is empty"; exit 1; }
done
echo "archive $folder.tar.gz: $(echo "$got" | tr '\n' ' ')"

# Static: no shared library to load, so no NEEDED entry and no interpreter.
for program in mhxsum mhxinfo; do
  path=$unpacked/$folder/$program
  [ -x "$path" ] || { echo "the archive's $program is not executable"; exit 1; }
  # Whole outputs, matched afterwards: grep -q in a pipe would end readelf early and fail the pipe.
  dynamic=$(readelf -d "$path")
  headers=$(readelf -l "$path")
  if [[ $dynamic == *"(NEEDED)"* || $headers == *"program interpreter"* ]]; then
    echo "the archive's $program needs shared libraries:"
    echo "$dynamic" | grep NEEDED || true
    exit 1
  fi
done
echo "mhxsum, mhxinfo: no NEEDED entry, no program interpreter"

# The whole table against the unpacked programs, which see no environment at all. The runner runs
# each program in a scratch folder of its own.
env -i "$PWD/build/tests/e2e_tests" --gtest_brief=1 --tool="$unpacked/$folder/mhxsum" --info="$unpacked/$folder/mhxinfo"
# From an empty folder, with nothing in the environment: the example image's value; and the manual
# pages read as pages.
mkdir "$unpacked/empty"
result=$(cd "$unpacked/empty" && env -i "../$folder/mhxsum" -ran 10000,113FF -mhx "../$folder/examples/firmware.mhx" 2>&1)
[ "$result" = $'\nGenerated CRC16: 0xD9C0' ] || { echo "the unpacked mhxsum in an empty folder: $result"; exit 1; }
for page in mhxsum mhxinfo; do
  MANWIDTH=80 man -l "$unpacked/$folder/man/$page.1" >"$unpacked/$page.txt" 2>&1
  grep -q "^NAME" "$unpacked/$page.txt" || { echo "man/$page.1 does not read as a page"; exit 1; }
done
echo "the unpacked programs: the end-to-end table passed in an empty environment"
