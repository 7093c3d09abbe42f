#!/bin/sh
# Instructions per sample inside processBlock (callgrind), the busy patch in every output mode:
# repeatable where wall-clock time is not.
#   bench/count-instructions.sh [build dir] [seconds] [block sizes...]
set -eu
build=${1:-build}
seconds=${2:-2}
shift 2 2>/dev/null || true
blocks=${*:-32 512}
for program in valgrind callgrind_annotate; do
    command -v "$program" > /dev/null 2>&1 || { echo "not installed: $program (apt-get install valgrind)" >&2; exit 2; }
done
[ -x "$build/bench/olvarin_bench_run" ] || { echo "no $build/bench/olvarin_bench_run: build the benchmarks there first" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-6s %-6s %s\n' mode block instructions_per_sample
for mode in 0 1 2 3 4; do
    for block in $blocks; do
        valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
            --toggle-collect='OlvarinAudioProcessor::processBlock*' \
            "$build/bench/olvarin_bench_run" "$mode" "$block" "$seconds" > "$out/log" 2>&1 ||
            { tail -n 20 "$out/log" >&2; echo "callgrind failed in mode $mode at blocks of $block" >&2; exit 1; }
        total=$(callgrind_annotate "$out/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
        samples=$(awk "BEGIN { print int($seconds * 48000 / $block) * $block + ($seconds * 48000 % $block > 0 ? $block : 0) }")
        printf '%-6s %-6s %s\n' "$mode" "$block" "$(awk "BEGIN { printf \"%.0f\", $total / $samples }")"
    done
done
