#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and builds a small firmware project against it with
# find_package(mhxsum) and mhxsum_add_patch(): the patched image equals mhxsum's own patch, and a
# patch step that fails leaves no image and fails again on the next build.
# Usage: cmakePackage.sh BUILD_DIR CONSUMER_SOURCE_DIR EXAMPLE_IMAGE
set -euo pipefail
build=$(realpath "$1")
consumer=$(realpath "$2")
example=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cp "$example" "$work/firmware.mhx"
"$work/prefix/bin/mhxsum" -ran 10000,113FF -mhx "$work/firmware.mhx" -p 113FE 2>/dev/null

# A check address in the image: the project builds the patched copy and the procedure file.
cmake -S "$consumer" -B "$work/good" -DCMAKE_PREFIX_PATH="$work/prefix" -DIMAGE="$example" -DCHECK=113FE >/dev/null
cmake --build "$work/good" >/dev/null || fail "the project did not build"
cmp "$work/good/patched.mhx" "$work/firmware.mhx" || fail "patched image differs"
[ "$(cat "$work/good/firmware.pro")" = "set memory /word 113FE = 103F" ] || fail "procedure file"

# A check address outside the image: the build fails, twice, and leaves no image.
cmake -S "$consumer" -B "$work/bad" -DCMAKE_PREFIX_PATH="$work/prefix" -DIMAGE="$example" -DCHECK=200000 >/dev/null
for run in 1 2; do
  if cmake --build "$work/bad" >"$work/out.txt" 2>&1; then fail "build $run succeeded with a bad check address"; fi
  grep -q 'ERROR#300' "$work/out.txt" || fail "build $run: $(cat "$work/out.txt")"
  [ ! -e "$work/bad/patched.mhx" ] || fail "build $run left patched.mhx behind"
done
echo "CMake package: find_package(mhxsum) patches, and a failed patch fails again"
