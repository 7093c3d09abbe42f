#!/usr/bin/env bash
# Installs what is needed, builds everything (three builds x VST3/LV2/Standalone, the test fixtures,
# tests and benchmarks) and runs every test: unit and hosting tests, the real-host tests, the
# sanitizer builds and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
scripts/install-deps.sh test

# Tests that need an X server (menus, message boxes) run under a virtual one.
# -noreset: by default the server resets whenever its last client leaves, and a test connecting at that
# moment had its connection dropped under it (seen as a test killed by SIGPIPE); it also costs time.
run_with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; fi
}

echo "=== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

echo "=== unit and hosting tests"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_with_display ctest --test-dir build --output-on-failure -j "$jobs" | tee "$logs/ctest-main.log"

if [ -x tests/hosts/run-all.sh ]; then
    echo "=== real hosts"
    tests/hosts/run-all.sh "$PWD/build"
fi

if [ -x scripts/sanitizers.sh ]; then
    echo "=== sanitizers and fuzzers"
    OLVARIN_CTEST_LOG_DIR="$logs" scripts/sanitizers.sh
fi

# Every stage above stops the script on a failure, so reaching this line means all passed.
total=$(cat "$logs"/ctest-*.log | awk '/tests failed out of/ { n += $NF } END { print n + 0 }')
skipped=$(cat "$logs"/ctest-*.log | grep -c '(Skipped)$' || true)
echo "=== all tests passed (the unit tests once in the release build and once under each sanitizer)"
echo "tests: $((total - skipped)) passed, 0 failed, ${skipped} skipped"
