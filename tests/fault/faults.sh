#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fault injection against the built binary: files it may not read or write, pipes, and a procedure
# file that cannot be written. Each case checks the exact messages, the exit status, an empty
# standard output and that the MHX file keeps its bytes. Then an image that shrinks while it is read:
# never a crash, for mhxsum and mhxinfo. Usage: faults.sh MHXSUM EXAMPLE_IMAGE [MHXINFO]
set -uo pipefail
tool=$(realpath "$1")
example=$(realpath "$2")
info=${3:+$(realpath "$3")}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$tool" "$work/mhxsum"
chmod 755 "$work/mhxsum"
cd "$work"

# Permissions bind root only through another user id.
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

passed=0
failed=0
# check NAME WANT_STATUS WANT_STDERR FILE_TO_KEEP COMMAND...
check() {
  local name=$1 want_status=$2 want_err=$3 keep=$4
  shift 4
  local before=""
  [ -n "$keep" ] && before=$(sha256sum <"$keep")
  timeout 20 "$@" >out.txt 2>err.txt
  local status=$?
  local err
  err=$(cat err.txt; printf x)
  err=${err%x}
  local problems=""
  [ "$status" = "$want_status" ] || problems+=" exit status $status, not $want_status;"
  [ "$err" = "$want_err" ] || problems+=" standard error $(printf %q "$err"), not $(printf %q "$want_err");"
  [ -s out.txt ] && problems+=" standard output not empty;"
  if [ -n "$keep" ] && [ "$(sha256sum <"$keep")" != "$before" ]; then problems+=" $keep changed;"; fi
  if [ -z "$problems" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name:$problems"
  fi
}

crc=$'\nGenerated CRC16: 0xD9C0\n'
cp "$example" fw.mhx
chmod 644 fw.mhx

cp fw.mhx ro.mhx && chmod 444 ro.mhx
check read_only_mhx_cannot_be_patched 1 $'ERROR#302: MHX file cannot be opened for update: ro.mhx\n' ro.mhx \
  "${as_user[@]}" ./mhxsum -ran 10000,113FF -mhx ro.mhx -p 113FE

# mhxinfo tells the same end beforehand, by the file's access rights, and changes nothing. Its exit
# status is the target's verdict first: the unpatched check word is not the target's value.
if [ -n "$info" ]; then
  cp "$info" mhxinfo && chmod 755 mhxinfo
  before=$(sha256sum <ro.mhx)
  "${as_user[@]}" ./mhxinfo -ran 10000,113FF -mhx ro.mhx -p 113FE >out.txt 2>err.txt
  status=$?
  if [ "$status" = 3 ] && [ "$(cat err.txt)" = "ERROR#302: MHX file cannot be opened for update: ro.mhx" ] &&
     [ "$(sha256sum <ro.mhx)" = "$before" ] && grep -q 'mhxsum stops' out.txt; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL read_only_mhx_info_predicts_302: exit status $status, standard error $(cat err.txt)"
  fi
  printf 'old' >ro-info.pro && chmod 444 ro-info.pro
  "${as_user[@]}" ./mhxinfo -ran 10000,113FF -mhx fw.mhx -d ro-info.pro >out.txt 2>err.txt
  status=$?
  if [ "$status" = 1 ] && [ "$(cat err.txt)" = "ERROR#105: Cannot create procedure file" ] &&
     [ "$(cat ro-info.pro)" = old ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL read_only_procedure_file_info_predicts_105: exit status $status, standard error $(cat err.txt)"
  fi
fi

cp fw.mhx unreadable.mhx && chmod 000 unreadable.mhx
check unreadable_mhx_102 1 $'ERROR#102: MHX file not found: unreadable.mhx\n' unreadable.mhx \
  "${as_user[@]}" ./mhxsum -ran 10000,113FF -mhx unreadable.mhx

printf 'old' >ro.pro && chmod 444 ro.pro
check read_only_procedure_file_105 1 "${crc}ERROR#105: Cannot create procedure file"$'\n' ro.pro \
  "${as_user[@]}" ./mhxsum -ran 10000,113FF -mhx fw.mhx -d ro.pro

mkfifo pipe.mhx
(cat fw.mhx >pipe.mhx &)
check fifo_is_read_like_a_file 0 "$crc" "" ./mhxsum -ran 10000,113FF -mhx pipe.mhx
(cat fw.mhx >pipe.mhx &)
check fifo_cannot_be_patched 1 $'ERROR#302: MHX file cannot be opened for update: pipe.mhx\n' "" \
  ./mhxsum -ran 10000,113FF -mhx pipe.mhx -p 113FE

check process_substitution_is_read 0 "$crc" "" bash -c './mhxsum -ran 10000,113FF -mhx <(cat fw.mhx)'
check process_substitution_cannot_be_patched 1 "ERROR#302: MHX file cannot be opened for update: /dev/fd/63"$'\n' "" \
  bash -c './mhxsum -ran 10000,113FF -mhx <(cat fw.mhx) -p 113FE'

check directory_is_no_mhx_file 1 $'ERROR#102: MHX file not found: .\n' "" ./mhxsum -ran 10000,113FF -mhx .

# An image shrunk by another program while it is read (an end of file before the size the image had
# when the run began is an error): the run ends with a message and status 1, or finishes before the
# cut; never a crash.
for (( copy = 0; copy < 5000; copy++ )); do cat fw.mhx; done >big.mhx
for tool in ./mhxsum ${info:+"$info"}; do
  cut_short=0
  for delay in 0.001 0.002 0.003 0.004 0.005 0.006 0.008 0.010 0.015 0.020; do
    cp big.mhx shrinking.mhx
    "$tool" -ran 10000,FFFFFF -mhx shrinking.mhx >/dev/null 2>err.txt &
    pid=$!
    sleep "$delay"
    : >shrinking.mhx
    wait "$pid"
    status=$?
    if [ "$status" -ge 128 ]; then
      failed=$((failed + 1))
      echo "FAIL shrinking_image ($tool, after ${delay}s): killed by signal $((status - 128))"
    elif [ "$status" = 1 ] && grep -qx 'ERROR#103: MHX file error' err.txt; then
      cut_short=$((cut_short + 1))
    fi
  done
  passed=$((passed + 1))
  echo "shrinking image, $tool: no crash in 10 runs; $cut_short cut short by the shrink (ERROR#103)"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
