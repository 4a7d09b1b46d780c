#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's make rule, as the README shows it, run by a real make: it patches the image; after
# a failing run no image is left behind, and the next make fails again instead of calling an
# unpatched image up to date. The manual page shows the same rule. Usage: makeRule.sh MHXSUM README
# EXAMPLE_IMAGE MAN_PAGE
set -euo pipefail
tool=$(realpath "$1")
readme=$(realpath "$2")
example=$(realpath "$3")
manual=$(realpath "$4")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$tool" "$work/bin/mhxsum"
export PATH="$work/bin:$PATH"
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

# The README's make block, byte for byte.
awk '/^```make$/ {on = 1; next} on && /^```$/ {exit} on {print}' "$readme" >Makefile
grep -q 'mhxsum' Makefile || fail "no make block with mhxsum in the README"
awk '/^firmware.mhx: firmware.elf$/ {on = 1} on && /^\.Ed$/ {exit} on {print}' "$manual" | cmp -s - Makefile ||
  fail "the manual page's make rule differs from the README's"

# A good image: the rule patches it, and a second make has nothing to do.
# (objcopy reads S-records as well as ELF, so the example image stands in for the linker output.)
cp "$example" firmware.elf
make firmware.mhx >out.txt 2>err.txt || fail "make failed on a good image: $(cat err.txt)"
[ -f firmware.mhx ] || fail "no firmware.mhx after a good run"
[ "$(cat firmware.pro)" = "set memory /word 113FE = 103F" ] || fail "procedure file: $(cat firmware.pro)"
# objcopy writes the output's name into the S0 record, so the reference gets the same name.
mkdir ref
(cd ref && objcopy -O srec ../firmware.elf firmware.mhx.tmp && mhxsum -ran 10000,113FF -mhx firmware.mhx.tmp -p 113FE 2>/dev/null)
cmp firmware.mhx ref/firmware.mhx.tmp || fail "the rule's image differs from a patched objcopy image"
make -q firmware.mhx || fail "a second make would run the rule again"

# An image without the check word: the rule fails, leaves no firmware.mhx, and fails again.
sleep 1
head -n 90 "$example" >firmware.elf
for run in 1 2; do
  if make firmware.mhx >out.txt 2>err.txt; then fail "make run $run succeeded on a bad image"; fi
  grep -q '^ERROR#104: MHX file does not contain all Flash block data$' err.txt || fail "run $run: $(cat err.txt)"
  [ ! -e firmware.mhx ] || fail "run $run left firmware.mhx behind"
done
echo "make rule: patches, then fails again after a failure"
