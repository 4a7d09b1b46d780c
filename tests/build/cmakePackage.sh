#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and builds a small firmware project against it: the
# README's CMake block, as it stands. The patched image equals mhxsum's own patch, and a patch step
# that fails leaves no image and fails again on the next build.
# Usage: cmakePackage.sh BUILD_DIR README EXAMPLE_IMAGE
set -euo pipefail
build=$(realpath "$1")
readme=$(realpath "$2")
example=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The project: a head, then the README's block with the image from elsewhere.
mkdir "$work/project"
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(firmware NONE)'
  awk '/^```cmake$/ {on = 1; next} on && /^```$/ {exit} on {print}' "$readme"
} >"$work/project/CMakeLists.txt"
grep -q 'mhxsum_add_patch' "$work/project/CMakeLists.txt" || fail "no CMake block with mhxsum_add_patch in the README"
cp "$example" "$work/firmware.mhx"
"$work/prefix/bin/mhxsum" -ran 10000,113FF -mhx "$work/firmware.mhx" -p 113FE 2>/dev/null

# As shown: the project builds the patched copy and the procedure file.
mkdir "$work/good"
cp "$example" "$work/good/firmware.mhx"
cmake -S "$work/project" -B "$work/good" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/good" >/dev/null || fail "the project did not build"
cmp "$work/good/firmware-patched.mhx" "$work/firmware.mhx" || fail "patched image differs"
[ "$(cat "$work/good/firmware.pro")" = "set memory /word 113FE = 103F" ] || fail "procedure file"

# A check address outside the image: the build fails, twice, and leaves no image.
sed -i 's/CHECK_ADDRESS 113FE/CHECK_ADDRESS 200000/' "$work/project/CMakeLists.txt"
mkdir "$work/bad"
cp "$example" "$work/bad/firmware.mhx"
cmake -S "$work/project" -B "$work/bad" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
for run in 1 2; do
  if cmake --build "$work/bad" >"$work/out.txt" 2>&1; then fail "build $run succeeded with a bad check address"; fi
  grep -q 'ERROR#300' "$work/out.txt" || fail "build $run: $(cat "$work/out.txt")"
  [ ! -e "$work/bad/firmware-patched.mhx" ] || fail "build $run left the patched image behind"
done
echo "CMake package: find_package(mhxsum) patches, and a failed patch fails again"
