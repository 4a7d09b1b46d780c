#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark: mhxsum computing and patching, srec_cat doing the same CRC job, and cksum (just reading
# the bytes and running a CRC over them: the floor), side by side on the same generated images.
# Prints medians, the ratios mhxsum/cksum and srec_cat/mhxsum, and each tool's peak resident memory.
# Usage: bench/run.sh [RUNS]   (default 10 runs per command and size)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}

missing=()
for package in hyperfine srecord time python3 cmake g++; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMHXSUM_TESTS=OFF >/dev/null
cmake --build build-bench -j2 >/dev/null
tool=$PWD/build-bench/mhxsum
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, data bytes (hex)
sizes=("64KiB 10000" "1MiB 100000" "16MiB 1000000")
results=()
for entry in "${sizes[@]}"; do
  read -r name bytes <<<"$entry"
  image=$work/$name.mhx
  build-bench/mhxgen "$image" 0 "$bytes" 20 2>/dev/null
  last=$(printf '%X' $((0x$bytes - 1)))
  check=$(printf '%X' $((0x$bytes - 2)))
  cp "$image" "$work/$name-patch.mhx"
  hyperfine -N --style none --runs "$runs" --warmup 2 --export-json "$work/$name.json" \
    -n mhxsum "$tool -ran 0,$last -mhx $image" \
    -n mhxsum-patch "$tool -ran 0,$last -mhx $work/$name-patch.mhx -p $check" \
    -n srec_cat "srec_cat $image -crop 0 0x$check -crc16-b-e 0x1000000 -broken -crop 0x1000000 0x1000002 -o - -hex-dump" \
    -n cksum "cksum $image" >/dev/null 2>&1 || { echo "hyperfine failed on $name" >&2; exit 1; }
  rss=""
  for cmd in "$tool -ran 0,$last -mhx $image" "$tool -ran 0,$last -mhx $work/$name-patch.mhx -p $check" \
             "srec_cat $image -crop 0 0x$check -crc16-b-e 0x1000000 -broken -crop 0x1000000 0x1000002 -o - -hex-dump" \
             "cksum $image"; do
    kb=$( (/usr/bin/time -v $cmd >/dev/null) 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
    rss="$rss $kb"
  done
  results+=("$name $(stat -c %s "$image") $work/$name.json$rss")
done

python3 - "${results[@]}" <<'PY'
import json, statistics, sys
rows = [r.split() for r in sys.argv[1:]]
print("| image | text bytes | mhxsum/cksum | srec_cat/mhxsum | patch/compute | mhxsum ms | patch ms | srec_cat ms | cksum ms | peak RSS KiB mhxsum / patch / srec_cat / cksum |")
print("|---|---|---|---|---|---|---|---|---|---|")
for name, size, path, *rss in rows:
    med = {r["command"]: statistics.median(r["times"]) * 1000 for r in json.load(open(path))["results"]}
    print("| %s | %s | %.2f | %.1f | %.2f | %.1f | %.1f | %.1f | %.1f | %s |" % (
        name, size, med["mhxsum"] / med["cksum"], med["srec_cat"] / med["mhxsum"],
        med["mhxsum-patch"] / med["mhxsum"], med["mhxsum"], med["mhxsum-patch"], med["srec_cat"], med["cksum"],
        " / ".join(rss)))
PY
