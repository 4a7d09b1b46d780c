#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark: mhxsum computing and patching, mhxinfo reporting, srec_cat computing the CRC over the
# same block, and cksum (just reading the bytes and running a CRC over them: the floor), with the
# static programs, the read paths and the portable kernels beside the tool as built by default, side
# by side in one run on generated images of 64 KiB, 1 MiB and 16 MiB of data. Prints one table: the
# median time, the ratio to cksum, how many times srec_cat's time it is, MB/s of text, the peak
# resident memory and the instructions per record line (callgrind), and mhxinfo's memory on an
# image whose records run backwards (every byte held but not counted).
# Usage: bench/run.sh [RUNS]   (default 10 runs per command on the 16 MiB image, in five rounds of at
# least 2; five times as many on the 64 KiB image and twice as many on the 1 MiB one)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
per_round=$(((runs + 4) / 5))
[ "$per_round" -ge 2 ] || per_round=2

missing=()
for package in hyperfine srecord time python3 cmake g++ valgrind; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The processor decides which path is fastest, so the table says which one it ran on.
cpu() { awk -F': ' -v key="$1" '$1 ~ "^"key"[ \t]*$" {print $2; exit}' /proc/cpuinfo; }
flags=" $(cpu flags) "
features=""
for flag in avx2 avx512f avx512bw avx512vbmi pclmulqdq vpclmulqdq; do
  case "$flags" in *" $flag "*) features="$features $flag" ;; *) features="$features no-$flag" ;; esac
done
echo "processor: $(cpu 'model name'), family $(cpu 'cpu family'), model $(cpu model);$features"
echo

# The tool as built by default (linked to the shared C library, as the Debian package holds it;
# buffered reads, vector paths where the processor has them), the static programs of the release
# archive, and three builds that differ in one path each, timed beside it: images of 1 MiB or more
# read from a mapping, the 64-byte-register paths off (AVX2 at most), and every vector and
# carry-less-multiply path off.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMHXSUM_TESTS=OFF >/dev/null
cmake --build build-bench -j2 >/dev/null
cmake -S . -B build-bench-static -DCMAKE_BUILD_TYPE=Release -DMHXSUM_TESTS=OFF -DMHXSUM_STATIC_RUNTIME=ON >/dev/null
cmake --build build-bench-static -j2 --target mhxsum mhxinfo >/dev/null
cmake -S . -B build-bench-mapped -DCMAKE_BUILD_TYPE=Release -DMHXSUM_TESTS=OFF -DMHXSUM_MAPPED_READ=ON >/dev/null
cmake --build build-bench-mapped -j2 --target mhxsum mhxinfo >/dev/null
cmake -S . -B build-bench-avx2 -DCMAKE_BUILD_TYPE=Release -DMHXSUM_TESTS=OFF -DMHXSUM_AVX512=OFF >/dev/null
cmake --build build-bench-avx2 -j2 --target mhxsum mhxinfo >/dev/null
cmake -S . -B build-bench-portable -DCMAKE_BUILD_TYPE=Release -DMHXSUM_TESTS=OFF -DMHXSUM_PORTABLE=ON >/dev/null
cmake --build build-bench-portable -j2 --target mhxsum mhxinfo >/dev/null
sum=$PWD/build-bench/mhxsum
info=$PWD/build-bench/mhxinfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peak() {
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt"
}
# Instructions per record line, by callgrind (exact and repeatable, unlike times on a shared machine).
# Valgrind runs no AVX-512: under it the tool takes its AVX2 paths, and these are their counts.
per_line() {
  local lines=$1
  shift
  local total
  total=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/refs:/ {gsub(",", "", $4); print $4}')
  python3 -c "print(round($total / $lines))"
}

rows=()
# The smaller images take a millisecond or two a run, where a tenth of a millisecond of noise moves
# a ratio by 10 %: they get five and two times the runs.
for entry in "64KiB 10000 5" "1MiB 100000 2" "16MiB 1000000 1"; do
  read -r name bytes times <<<"$entry"
  image=$work/$name.mhx
  # Both images are copies of the generator's output, so that they sit in the page cache alike (a
  # file written in small pieces maps more slowly than a copy of it: mhxgen's own output costs
  # mhxsum about 15 % more at 16 MiB, cksum nothing).
  build-bench/mhxgen "$work/$name-generated.mhx" 0 "$bytes" 20 2>/dev/null
  cp "$work/$name-generated.mhx" "$image"
  last=$(printf '%X' $((0x$bytes - 1)))
  check=$(printf '%X' $((0x$bytes - 2)))
  cp "$image" "$work/$name-patch.mhx"
  sync  # the fresh images are written out first, so that no write-back competes with the runs
  lines=$(wc -l <"$image")
  compute=("$sum" -ran "0,$last" -mhx "$image")
  patch=("$sum" -ran "0,$last" -mhx "$work/$name-patch.mhx" -p "$check")
  report=("$info" -ran "0,$last" -mhx "$image")
  page=("$info" --html -ran "0,$last" -mhx "$image")
  static=("$PWD/build-bench-static/mhxsum" -ran "0,$last" -mhx "$image")
  static_info=("$PWD/build-bench-static/mhxinfo" -ran "0,$last" -mhx "$image")
  mapped=("$PWD/build-bench-mapped/mhxsum" -ran "0,$last" -mhx "$image")
  mapped_info=("$PWD/build-bench-mapped/mhxinfo" -ran "0,$last" -mhx "$image")
  portable=("$PWD/build-bench-portable/mhxsum" -ran "0,$last" -mhx "$image")
  avx2=("$PWD/build-bench-avx2/mhxsum" -ran "0,$last" -mhx "$image")
  avx2_info=("$PWD/build-bench-avx2/mhxinfo" -ran "0,$last" -mhx "$image")
  srec=(srec_cat "$image" -crop 0 "0x$check" -crc16-b-e 0x1000000 -broken -crop 0x1000000 0x1000002 -o - -hex-dump)
  # The runs are spread over five rounds of all the commands, so that a slower spell of a shared
  # machine falls on every command alike rather than on whichever ran then; each round starts with
  # another command, after a command that is not counted, as the first of a round runs slower on
  # some machines.
  commands=(mhxsum "${compute[*]}" "mhxsum -p" "${patch[*]}" mhxinfo "${report[*]}" srec_cat "${srec[*]}"
            cksum "cksum $image" "mhxsum, mapped" "${mapped[*]}" "mhxinfo, mapped" "${mapped_info[*]}"
            "mhxsum, portable" "${portable[*]}" "mhxinfo --html" "${page[*]}" "mhxsum, AVX2" "${avx2[*]}"
            "mhxinfo, AVX2" "${avx2_info[*]}" "mhxsum, static" "${static[*]}" "mhxinfo, static" "${static_info[*]}")
  count=$((${#commands[@]} / 2))
  for round in 1 2 3 4 5; do
    named=(-n "(not counted)" "cksum $image")
    for ((i = 0; i < count; i++)); do
      at=$(((i + (round - 1) * 2) % count * 2))
      named+=(-n "${commands[at]}" "${commands[at + 1]}")
    done
    hyperfine -N --style none --runs "$((per_round * times))" --warmup 1 --export-json "$work/$name-$round.json" \
      "${named[@]}" >/dev/null 2>&1 -i || { echo "hyperfine failed on $name" >&2; exit 1; }
  done
  rss="$(peak "${compute[@]}") $(peak "${patch[@]}") $(peak "${report[@]}") $(peak "${srec[@]}") $(peak cksum "$image")"
  rss="$rss $(peak "${mapped[@]}") $(peak "${mapped_info[@]}") $(peak "${portable[@]}") $(peak "${page[@]}")"
  rss="$rss $(peak "${avx2[@]}") $(peak "${avx2_info[@]}") $(peak "${static[@]}") $(peak "${static_info[@]}")"
  ipl="$(per_line "$lines" "${compute[@]}") $(per_line "$lines" "${patch[@]}") $(per_line "$lines" "${report[@]}")"
  rows+=("$name $(stat -c %s "$image") $work/$name $rss $ipl")
  if [ "$name" = 16MiB ]; then
    tac "$image" >"$work/backwards.mhx"
    backwards=$(peak "$info" -ran "0,$last" -mhx "$work/backwards.mhx")
    # mhxinfo ends with status 2 on these images (their warnings): only the page's size counts here.
    backwards_page=$({ "$info" --html -ran "0,$last" -mhx "$work/backwards.mhx" || true; } | wc -c)
    forwards_page=$({ "${page[@]}" || true; } | wc -c)
    # Every reading --explain tries (a value none gives, so that all are tried), beside mhxinfo alone;
    # its peak memory where the loader's image must be kept (the lines backwards).
    explain=("$info" --explain 1234 -ran "0,$last" -mhx "$image")
    hyperfine -N --style none --runs 10 --warmup 1 -i --export-json "$work/explain.json" \
      -n mhxinfo "${report[*]}" -n "mhxinfo --explain" "${explain[*]}" >/dev/null 2>&1 ||
      { echo "hyperfine failed on --explain" >&2; exit 1; }
    explain_times=$(python3 -c 'import json, statistics, sys
r = json.load(open(sys.argv[1]))["results"]
print(" ".join("%.1f" % (1000 * statistics.median(x["times"])) for x in r))' "$work/explain.json")
    explain_backwards=$(peak "$info" --explain 1234 -ran "0,$last" -mhx "$work/backwards.mhx")
    # --fix beside srec_cat doing the same job: read, sort, fill the block, write S2 records of the
    # image's length (20 bytes) with CR LF.
    fix=("$info" --fix "$work/fixed.mhx" -ran "0,$last" -mhx "$image")
    srec_fix=(srec_cat "$image" -fill 0xFF 0 "0x$bytes" -o "$work/srec-fixed.mhx" -address-length=3 -crlf -Output_Block_Size=20)
    hyperfine -N --style none --runs 10 --warmup 1 -i --export-json "$work/fix.json" \
      -n "mhxinfo --fix" "${fix[*]}" -n "srec_cat" "${srec_fix[*]}" >/dev/null 2>&1 ||
      { echo "hyperfine failed on --fix" >&2; exit 1; }
    fix_times=$(python3 -c 'import json, statistics, sys
r = json.load(open(sys.argv[1]))["results"]
print(" ".join("%.1f" % (1000 * statistics.median(x["times"])) for x in r))' "$work/fix.json")
    fix_peak=$(peak "${fix[@]}")
  fi
done

read -r fix_ms srec_fix_ms <<<"$fix_times"
echo "mhxinfo --fix on the 16 MiB image: median $fix_ms ms; srec_cat sorting, filling and writing the same: $srec_fix_ms ms" \
  "($(python3 -c "print('%.1f' % ($srec_fix_ms / $fix_ms))") times as fast); peak RSS $fix_peak KiB"
python3 - "$backwards" "$backwards_page" "$forwards_page" "$explain_times" "$explain_backwards" "${rows[@]}" <<'PY'
import json, statistics, sys
backwards, backwards_page, forwards_page = sys.argv[1], sys.argv[2], sys.argv[3]
info_ms, explain_ms = sys.argv[4].split()
explain_backwards, rows = sys.argv[5], [r.split() for r in sys.argv[6:]]
print("| image | tool | median ms | ÷ cksum | srec_cat ÷ tool | MB/s of text | peak RSS KiB | instructions per line |")
print("|---|---|---|---|---|---|---|---|")
notes = []
for name, size, path, *rest in rows:
    rss, ipl = rest[:13], rest[13:] + ["", "", ""]
    times = {}
    for round in range(1, 6):
        for r in json.load(open("%s-%d.json" % (path, round)))["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    med = {command: statistics.median(t) * 1000 for command, t in times.items()}
    tools = ["mhxsum", "mhxsum -p", "mhxinfo", "srec_cat", "cksum", "mhxsum, mapped", "mhxinfo, mapped",
             "mhxsum, portable", "mhxinfo --html", "mhxsum, AVX2", "mhxinfo, AVX2", "mhxsum, static",
             "mhxinfo, static"]
    for i, tool in enumerate(tools):
        print("| %s (%.1f MB) | %s | %.1f | %.2f | %.1f | %.0f | %s | %s |" % (
            name, int(size) / 1e6, tool, med[tool], med[tool] / med["cksum"], med["srec_cat"] / med[tool],
            int(size) / 1e3 / med[tool], rss[i], ipl[i] if i < 3 else ""))
    notes.append("%s: patch ÷ compute %.2f, mhxinfo ÷ mhxsum %.2f; static ÷ shared C library: mhxsum %.2f,"
                 " mhxinfo %.2f; mapped ÷ buffered: mhxsum %.2f, mhxinfo %.2f;"
                 " AVX2 ÷ shipped paths: mhxsum %.2f, mhxinfo %.2f; portable ÷ shipped paths %.2f;"
                 " mhxinfo --html ÷ mhxinfo %.2f" % (
        name, med["mhxsum -p"] / med["mhxsum"], med["mhxinfo"] / med["mhxsum"],
        med["mhxsum, static"] / med["mhxsum"], med["mhxinfo, static"] / med["mhxinfo"],
        med["mhxsum, mapped"] / med["mhxsum"], med["mhxinfo, mapped"] / med["mhxinfo"],
        med["mhxsum, AVX2"] / med["mhxsum"], med["mhxinfo, AVX2"] / med["mhxinfo"],
        med["mhxsum, portable"] / med["mhxsum"], med["mhxinfo --html"] / med["mhxinfo"]))
print()
for note in notes:
    print(note)
print("mhxinfo on the 16 MiB image with its lines backwards (every block byte held, not counted): peak RSS %s KiB"
      % backwards)
print("mhxinfo --html page: %s bytes for the 16 MiB image, %s bytes with its lines backwards"
      % (forwards_page, backwards_page))
print("mhxinfo --explain 1234 (every reading tried) on the 16 MiB image: median %s ms, mhxinfo alone %s ms; "
      "peak RSS with its lines backwards %s KiB" % (explain_ms, info_ms, explain_backwards))
PY
