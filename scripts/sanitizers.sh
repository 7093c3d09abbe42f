#!/usr/bin/env bash
# The tests again under AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer,
# then each libFuzzer target for a bounded time. Sanitizer builds skip the plug-in bundles.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${OLVARIN_FUZZ_SECONDS:-45}

run_with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

for sanitizer in address thread; do
    echo "--- $sanitizer sanitizer"
    dir="build-$sanitizer"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVARIN_SANITIZE=$sanitizer \
          -DOLVARIN_BUILD_PLUGINS=OFF -DOLVARIN_BUILD_BENCHMARKS=OFF
    cmake --build "$dir" --target olvarin_tests -j "$jobs"
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
        run_with_display ctest --test-dir "$dir" --output-on-failure -j "$jobs" \
        | tee "${OLVARIN_CTEST_LOG_DIR:-/tmp}/ctest-$sanitizer.log"
done

echo "--- fuzzers (${fuzz_seconds}s each)"
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVARIN_FUZZ=ON \
      -DOLVARIN_BUILD_PLUGINS=OFF -DOLVARIN_BUILD_TESTS=OFF -DOLVARIN_BUILD_BENCHMARKS=OFF
cmake --build "$dir" -j "$jobs"
for fuzzer in "$dir"/tests/fuzz/*Fuzzer; do
    name=$(basename "$fuzzer")
    stem=${name%Fuzzer}
    seeds="tests/fuzz/corpus/${stem,,}"
    work=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    echo "$name"
    ASAN_OPTIONS=detect_leaks=0 HOME="$(mktemp -d)" \
        "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$work" 2>&1 | tail -n 3
    rm -rf "$work"
done
