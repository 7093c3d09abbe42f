#!/usr/bin/env bash
# Ardour 7, headless (ardour7-lua on its dummy backend): a session with a MIDI track holding the
# instrument build, once as LV2 and once as VST3, rolls a few seconds and is saved; the plug-in's
# state in the saved session gets a changed parameter and a changed route; the session is reopened,
# rolls again and is saved again, and the state the plug-in then writes still holds both changes.
# Then the LV2 state becomes the SysEx host patch (host-patch-sysex.xml), and a MIDI counter behind
# the plug-in (midi-count.lua) checks that the plug-in's SysEx messages reach the track whole.
# The VST3 parameter change goes through the host's own parameter control and is read back from the
# host after reopening; LV2 parameters are properties that Ardour's Lua cannot set, so the LV2
# parameter change goes into the saved state with the route.
#
# usage: run-ardour.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build_dir=$(cd "${1:?usage: run-ardour.sh BUILD_DIR}" && pwd)

need_programs ardour7-lua python3
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "SKIPPED $(basename "$0"): $scanner missing (package ardour)"; exit 0; }
make_workdir
copy_lv2_bundles "$build_dir"

# The VST3 bundle goes into the scratch home's ~/.vst3, where Ardour looks, and is indexed by
# Ardour's scanner as the application does before it lists a new plug-in.
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7/scripts"
cp "$HOSTS_DIR/midi-count.lua" "$HOME/.config/ardour7/scripts/"
cp -r "$build_dir/plugins/VST3/Olvarin7391.vst3" "$HOME/.vst3/"
# Ardour trusts the scanner's cache only when it is newer than the module, in whole seconds.
find "$HOME/.vst3/Olvarin7391.vst3" -exec touch -d '1 minute ago' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} timeout 120 "$scanner" -f \
    "$HOME/.vst3/Olvarin7391.vst3" > "$work/vst3-scanner.log" 2>&1 || fail "Ardour's VST3 scanner failed"
vst3_uid=$(sed -n 's/.*<VST3Info uid="\([0-9A-F]*\)".*/\1/p' "$HOME"/.cache/ardour7/vst/*.v3i | head -n 1)
[ -n "$vst3_uid" ] || fail "Ardour's VST3 scanner did not index the plug-in"

lv2_uri=$(uri_of Olvarin7391)
changed_parameter="LFO1:Rate=0.05"   # factory value 0.44
changed_route="ROUTE10=11"           # VCA2's SRC1 input from LFO1; factory value 0

ardour_step() { # format, step, session, plug-in, parameter
    OLV_FORMAT=$1 OLV_STEP=$2 OLV_SESSION_DIR="$work/$3" OLV_SESSION_NAME=$3 OLV_PLUGIN=$4 OLV_PARAMETER=$5 \
        timeout 180 ardour7-lua "$HOSTS_DIR/ardour-session.lua" > "$work/$3-$2.log" 2>&1 \
        || { grep -E '^(OLV|Error)' "$work/$3-$2.log" >&2 || true; fail "$1: ardour7-lua $2 failed"; }
    grep '^OLV' "$work/$3-$2.log" | sed 's/^OLV /    /'
}

state() { python3 "$HOSTS_DIR/ardour_state.py" "$1" "$work/$2/$2.ardour" "$3" "${@:4}"; }

for format in LV2 VST3; do
    session="session-$format"
    if [ $format = LV2 ]; then id=$lv2_uri; plugin=$lv2_uri; host_parameter=""; state_changes=("$changed_parameter" "$changed_route")
    else id=$vst3_uid; plugin="Olvarin 7391"; host_parameter=$changed_parameter; state_changes=("$changed_route"); fi

    log "$format: create, roll, save"
    ardour_step $format create "$session" "$plugin" "$host_parameter"
    # The plug-in wrote its own state: the factory route 7, and the host's parameter change if any.
    state check "$session" "$id" ROUTE7=11 ROUTE10=0 ${host_parameter:+"$host_parameter"} \
        || fail "$format: the saved state is not the plug-in's (factory routes, host parameter)"

    state set "$session" "$id" "${state_changes[@]}" || fail "$format: cannot edit the saved state"

    log "$format: reopen, roll, save"
    ardour_step $format reopen "$session" "$plugin" "$host_parameter"
    state check "$session" "$id" "$changed_parameter" "$changed_route" ROUTE7=11 \
        || fail "$format: the changes did not survive saving and reopening"
    log "$format: $changed_parameter and $changed_route survived saving and reopening"

    # Ardour 7 passes on no SysEx data event of a VST3 plug-in's output (none reached the track, with
    # or without F0 and F7 in the event), so only the LV2 build's SysEx is checked.
    if [ $format = LV2 ]; then
        log "$format: SysEx out"
        state replace "$session" "$id" "$HOSTS_DIR/host-patch-sysex.xml" || fail "$format: cannot write the SysEx patch"
        ardour_step $format sysex "$session" "$plugin" ""
    fi
done

log "the instrument build passed in Ardour as LV2 and as VST3"
