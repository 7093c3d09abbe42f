#!/usr/bin/env bash
# The real-host tests: the LV2 descriptions under lilv, the LV2 builds in jalv on JACK, the
# instrument build in Ardour as LV2 and VST3, the editor in the hosts and its screenshots. A test whose
# host program is not installed prints a SKIPPED line and counts as passed; any other failure fails
# the run. Each test has a time limit.
#
# usage: run-all.sh BUILD_DIR    (BUILD_DIR holds plugins/LV2 and plugins/VST3)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:?usage: run-all.sh BUILD_DIR}

for bundle in LV2/Olvarin7391.lv2 LV2/Olvarin7391Kesta.lv2 LV2/Olvarin7391Vorn.lv2 VST3/Olvarin7391.vst3; do
    if [ ! -d "$build_dir/plugins/$bundle" ]; then
        echo "real hosts: $build_dir/plugins/$bundle is missing; build the target olvarin_plugins first" >&2
        exit 1
    fi
done

passed=0 skipped=0 failed=()
for test in check-lv2info run-jalv run-ardour run-editors run-screenshots; do
    echo "--- $test"
    output=$(timeout --kill-after=10 600 "$here/$test.sh" "$build_dir" 2>&1)
    status=$?
    echo "$output"
    if [ $status -ne 0 ]; then
        [ $status -eq 124 ] && echo "$test: timed out after 600 s"
        failed+=("$test")
    elif grep -q '^SKIPPED' <<< "$output"; then
        skipped=$((skipped + 1))
    else
        passed=$((passed + 1))
    fi
done

echo "real hosts: $passed run and passed, $skipped skipped, ${#failed[@]} failing${failed:+ (${failed[*]})}"
[ ${#failed[@]} -eq 0 ]
