#!/usr/bin/env bash
# The tests again under AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer,
# then each libFuzzer target for a bounded time. Sanitizer builds skip the plug-in bundles.
#
# OLVARIN_FUZZ_SECONDS sets each fuzzer's time; OLVARIN_CTEST_LOG_DIR, when set, receives each
# sanitizer's ctest output as ctest-<sanitizer>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${OLVARIN_FUZZ_SECONDS:-45}
log_dir=${OLVARIN_CTEST_LOG_DIR:-$(mktemp -d)}
# Optimised lightly, with line tables only: reports still name file and line, and the builds cost
# about a third less than with full debug information (the framework's modules dominate).
build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

# -noreset: by default the server resets whenever its last client leaves, and a test connecting at that
# moment had its connection dropped under it (seen as a test killed by SIGPIPE); it also costs time.
run_with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; fi
}

for sanitizer in address thread; do
    echo "--- $sanitizer sanitizer"
    dir="build-$sanitizer"
    cmake -S . -B "$dir" -G Ninja "${build_type[@]}" -DOLVARIN_SANITIZE=$sanitizer \
          -DOLVARIN_BUILD_PLUGINS=OFF -DOLVARIN_BUILD_BENCHMARKS=OFF
    cmake --build "$dir" --target olvarin_tests -j "$jobs"
    # Under AddressSanitizer the editor's tests (opening and closing it, a hundred times while blocks
    # run among them) run apart, with leak detection on; the rest without it.
    leak_checked=()
    [ "$sanitizer" = address ] && leak_checked=(-E '^EditorFixture\.')
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
        run_with_display ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${leak_checked[@]}" | tee "$log_dir/ctest-$sanitizer.log"
    if [ "$sanitizer" = address ]; then
        # The one that hosts the stand-in sequencer excepted: LeakSanitizer's scan at the end of the
        # process has crashed ("Tracer caught signal 11") while the hosted plug-in's own framework
        # threads wound down. It runs with the memory checks but without the scan.
        hosting='^EditorFixture\.ASequencerLoad'
        echo "--- address sanitizer, leaks included: the editor's tests"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            run_with_display ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R '^EditorFixture\.' -E "$hosting" \
            | tee "$log_dir/ctest-address-leaks.log"
        grep -q 'tests passed' "$log_dir/ctest-address-leaks.log" || { echo "no editor test ran with leak detection"; exit 1; }
        ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            run_with_display ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R "$hosting" \
            | tee "$log_dir/ctest-address-hosting.log"
    fi
    # JUCE asks gsettings for the display's scale through a forked child that allocates before it
    # execs; under a sanitizer that child can stop on an allocator lock held at the fork and spin on
    # after its test has ended. Nothing is waiting for it: end it rather than let it eat the CPU.
    pkill -f "$PWD/$dir/tests/olvarin_tests" 2>/dev/null || true
done

echo "--- fuzzers (${fuzz_seconds}s each)"
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja "${build_type[@]}" -DOLVARIN_FUZZ=ON \
      -DOLVARIN_BUILD_PLUGINS=OFF -DOLVARIN_BUILD_TESTS=OFF -DOLVARIN_BUILD_BENCHMARKS=OFF
cmake --build "$dir" --target olvarin_fuzzers -j "$jobs"
# A crashing input is kept here (and its whole report shown) so that it can be added to the tests.
artifacts="$dir/fuzz-artifacts"
mkdir -p "$artifacts"
for fuzzer in "$dir"/tests/fuzz/*Fuzzer; do
    name=$(basename "$fuzzer")
    stem=${name%Fuzzer}
    seeds="tests/fuzz/corpus/${stem,,}"
    work=$(mktemp -d)
    home=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    echo "$name"
    if ASAN_OPTIONS=detect_leaks=0 HOME="$home" \
        "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
                  -artifact_prefix="$artifacts/$name-" "$work" > "$work.log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work.log" || tail -n 3 "$work.log"
        rm -rf "$work" "$work.log" "$home"
    else
        cat "$work.log"
        echo "$name failed; the input is in $artifacts"
        exit 1
    fi
done
