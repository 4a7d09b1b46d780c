#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets and runs each for a bounded time (default 30 s) on a copy of its seed
# corpus. Fails on any finding, after replaying it with the sanitizer report in view.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for pair in fuzzRecordLine:record fuzzArguments:arguments fuzzOptionsFile:options fuzzRun:run fuzzInfo:run; do
  target=${pair%%:*}
  corpus=${pair##*:}
  mkdir -p "$work/$corpus" "$work/artifacts-$target"
  # The tool's own messages go to a closed standard error; libFuzzer keeps its own output.
  if build-fuzz/"$target" -max_total_time="$seconds" -close_fd_mask=2 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts-$target/" "$work/$corpus" "fuzz/corpus/$corpus" >"$work/$target.log" 2>&1; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/$target.log")
    cover=$(grep -o 'cov: [0-9]*' "$work/$target.log" | tail -n 1)
    echo "$target: $runs runs in ${seconds}s, $cover edges, no finding"
  else
    echo "$target: FINDING"
    tail -n 20 "$work/$target.log"
    for artifact in "$work/artifacts-$target"/*; do
      [ -e "$artifact" ] || continue
      echo "replaying $artifact:"
      build-fuzz/"$target" "$artifact" 2>&1 | tail -n 40 || true
    done
    status=1
  fi
done
exit "$status"
