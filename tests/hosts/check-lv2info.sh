#!/usr/bin/env bash
# The generated LV2 Turtle of all three builds, as lilv (the library most LV2 hosts use) reads it:
# lv2info finds each plug-in under its absolute URI with the expected ports and parameters.
#
# usage: check-lv2info.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build_dir=$(cd "${1:?usage: check-lv2info.sh BUILD_DIR}" && pwd)

need_programs lv2info python3
make_workdir
copy_lv2_bundles "$build_dir"

failures=0
for build in "${BUILDS[@]}"; do
    uri=$(uri_of "$build")
    if ! timeout 60 lv2info "$uri" > "$work/$build.lv2info" 2> "$work/$build-lv2info.log"; then
        log "$build: lv2info does not find $uri"
        failures=$((failures + 1))
        continue
    fi
    if python3 "$HOSTS_DIR/check_lv2_turtle.py" "$build" "$work/$build.lv2info" "$work/lv2/$build.lv2/dsp.ttl"; then
        log "$build ($uri): ok"
    else
        log "$build ($uri): FAILED"
        failures=$((failures + 1))
    fi
done

[ $failures -eq 0 ] || fail "$failures of ${#BUILDS[@]} LV2 descriptions failed"
log "all ${#BUILDS[@]} LV2 descriptions passed"
