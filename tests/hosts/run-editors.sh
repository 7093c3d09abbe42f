#!/usr/bin/env bash
# The plug-in's own editor in real hosts on a virtual X server: the Standalone build, the LV2 build in
# jalv's GTK window (the X11 UI embedded through suil) and the instrument build in Ardour's plug-in
# window as LV2 and as VST3. Each shows the editor at 840 x 718 (found on the screen by its backdrop),
# and real mouse clicks on the view buttons switch them; the LV2 hosts' windows grow for the
# sequencer's page (the stand-in's, wider than the main page) and show it whole; jalv's window made
# wider still shows the whole editor. In the Standalone a real drag of the corner
# resizer grows the editor and stores the scale in the settings file; in Ardour the view chosen with
# the mouse is found in the plug-in state of the session saved with Ctrl+S. With
# OLVARIN_EDITOR_SCREENSHOT set, the Standalone's editor is saved there as a PNG;
# OLVARIN_EDITORS_SKIP_STANDALONE / _SKIP_JALV and OLVARIN_EDITOR_ARDOUR_FORMATS narrow the run.
#
# usage: run-editors.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/editor_probe.sh"
build_dir=$(cd "${1:?usage: run-editors.sh BUILD_DIR}" && pwd)

need_programs Xvfb xdotool import convert

# Without a display of our own, run again under a virtual one (a fixed screen size: the editor must
# fit at scale 1 and the resizer needs room to grow).
if [ -z "${OLVARIN_EDITORS_UNDER_XVFB:-}" ]; then
    need_programs xvfb-run
    OLVARIN_EDITORS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$0" "$@"
fi

make_workdir
copy_lv2_bundles "$build_dir"

copy_sequencer_bundle() {
    [ -f "$build_dir/plugins/LV2/QV_Caldrin.lv2/manifest.ttl" ] || fail "no sequencer stand-in bundle in $build_dir"
    [ -d "$work/lv2/QV_Caldrin.lv2" ] || cp -r "$build_dir/plugins/LV2/QV_Caldrin.lv2" "$work/lv2/"
}

# LOAD in the sequencer's module (its list, then the list's first entry) shows the sequencer's page,
# 1000 x 624 where the main page is 840 x 718: the host's window grows to hold it and the editor
# takes the page's whole width, its menu bar drawn to the right end in the bar's colour (an editor
# squeezed by the host's resize left the window's right part black). The OV tab brings the main
# page back at its place.
check_sequencer_page() { # host name, window id, shot prefix, origin x, origin y
    local host=$1 window=$2 prefix=$3 ox=$4 oy=$5 bar_left="" bar_right="" width
    xdotool mousemove $((ox + 792)) $((oy + 24 + 8 + 118)) click 1
    sleep 1
    xdotool mousemove $((ox + 792)) $((oy + 24 + 8 + 138)) click 1 mousemove 1 1
    for _ in $(seq 20); do
        sleep 1
        screenshot "$prefix-seq.png"
        bar_left=$(pixel "$prefix-seq.png" $((ox + 100)) $((oy + 12)))
        bar_right=$(pixel "$prefix-seq.png" $((ox + 990)) $((oy + 12)))
        [ "$bar_left" = "$bar_right" ] && break
    done
    width=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
    [ "$width" -ge 1000 ] || fail "$host: the window stayed $width wide for the sequencer's page of 1000"
    [ "$bar_left" = "$bar_right" ] \
        || fail "$host: the sequencer's page is cut short (menu bar $bar_left at its left, $bar_right at x 990)"
    log "$host: the window grew to $width for the sequencer's page, shown whole"
    xdotool mousemove $((ox + 288)) $((oy + 12)) click 1 mousemove 1 1
    sleep 2
    screenshot "$prefix-main.png"
    [ "$(editor_origin "$prefix-main.png")" = "$ox $oy" ] || fail "$host: the main page did not come back at its place"
}

#--- Standalone
if [ -z "${OLVARIN_EDITORS_SKIP_STANDALONE:-}" ]; then
standalone="$build_dir/plugins/Standalone/Olvarin7391"
[ -x "$standalone" ] || fail "no Standalone build at $standalone"
start_background standalone "$standalone"
wait_for_window "^Olvarin 7391$" 30 > /dev/null || fail "the Standalone opened no window"
origin=$(wait_for_editor "$work/standalone.png" 20) || fail "the Standalone's window does not show the editor"
read -r ox oy <<< "$origin"
log "Standalone: editor at $ox,$oy"
[ -n "${OLVARIN_EDITOR_SCREENSHOT:-}" ] && convert "$work/standalone.png" -crop "840x718+$ox+$oy" +repage "$OLVARIN_EDITOR_SCREENSHOT"
check_view_buttons "$work/standalone" "$ox" "$oy"

# A real drag of the resizer in the editor's bottom-right corner.
xdotool mousemove $((ox + 834)) $((oy + 712)) mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((ox + 834 + 14 * step)) $((oy + 712 + 12 * step)); sleep 0.1; done
xdotool mouseup 1
sleep 1
settings="$HOME/.config/Quorvane/OV7391.xml"
[ -f "$settings" ] || fail "releasing the resizer stored no scale ($settings missing)"
factor=$(sed -n 's/.*<UiScale Factor="\([0-9.eE+-]*\)".*/\1/p' "$settings")
python3 -c "import sys; sys.exit(0 if float('$factor') > 1.02 else 1)" || fail "the stored scale $factor did not grow"
screenshot "$work/standalone-grown.png"
grown=$(corner_pixels "$work/standalone-grown.png")
[ "$grown" -gt 3800 ] || fail "the editor did not grow on the screen ($grown corner pixels)"
log "Standalone: resizer drag stored scale $factor"
stop_started
# The stored scale holds for every instance; the next host starts at scale 1 again.
rm -f "$settings"
fi

#--- jalv (GTK, the X11 UI embedded through suil)
if [ -n "${OLVARIN_EDITORS_SKIP_JALV:-}" ]; then
    :
elif command -v jalv.gtk3 > /dev/null && command -v jackd > /dev/null; then
    export JACK_DEFAULT_SERVER="olvarin-editors-$$"
    start_jackd -r 48000 -p 1024
    # The sequencer stand-in beside the bundles, for the sequencer's page.
    copy_sequencer_bundle
    start_background jalv jalv.gtk3 -n olv-editor "$(uri_of Olvarin7391)"
    origin=$(wait_for_editor "$work/jalv.png" 30) || fail "jalv shows no editor"
    read -r ox oy <<< "$origin"
    log "jalv: editor at $ox,$oy"
    check_view_buttons "$work/jalv" "$ox" "$oy"

    jalv_window=$(wait_for_window "^Olvarin 7391$" 10) || fail "jalv: no window named after the plug-in"
    check_sequencer_page jalv "$jalv_window" "$work/jalv" "$ox" "$oy"

    # The window made wider than the design's proportions: the editor keeps them inside the window,
    # its bottom-right corner in sight, rather than growing taller than the window.
    xdotool windowsize "$jalv_window" 1200 718
    sleep 2
    screenshot "$work/jalv-wider.png"
    [ "$(corner_pixels "$work/jalv-wider.png")" -gt 2000 ] || fail "jalv: a wider window cut off the bottom of the editor"
    log "jalv: the editor fits in a wider window"
    stop_started
    stop_jackd
else
    log "jalv: SKIPPED (jalv.gtk3 or jackd not installed)"
fi

#--- Ardour's plug-in window, as LV2 and as VST3, over JACK: a session holding the plug-in is made
# headless, then opened in Ardour's GUI; the plug-in's window is opened from the mixer strip with a
# double click. Ardour's dialogs are driven with clicks at their places, relative to each window.
# After the clicks, WAVE EDITOR is chosen once more and the session saved (Ctrl+S): the state Ardour
# saved for the plug-in must hold the view the clicks chose.
window_geometry() { # window id → "x y w h"
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf "%s ", $2 }'
}

ardour_editor() { # format
    local format=$1 session="ardour-$1" plugin id
    if [ "$format" = LV2 ]; then plugin=$(uri_of Olvarin7391); id=$plugin
    else plugin="Olvarin 7391"; id=$vst3_uid; fi

    OLV_FORMAT=$format OLV_STEP=create OLV_SESSION_DIR="$work/$session" OLV_SESSION_NAME=$session \
        OLV_PLUGIN="$plugin" OLV_PARAMETER="" \
        timeout 180 ardour7-lua "$HOSTS_DIR/ardour-session.lua" > "$work/$session-create.log" 2>&1 \
        || fail "$format: ardour7-lua could not make the session"

    # The LV2 build finds the sequencer stand-in beside its bundle.
    if [ "$format" = LV2 ]; then copy_sequencer_bundle; fi
    start_jackd -r 48000 -p 1024
    start_background "$session" ardour -n -a "$work/$session"

    # The first start asks for the audio system; later starts reuse it and open the session directly.
    local setup="" main="" x y w h
    for _ in $(seq 300); do
        setup=$(xdotool search --onlyvisible --name "^Audio/MIDI Setup$" 2> /dev/null | head -n 1 || true)
        main=$(xdotool search --onlyvisible --name "^$session - Ardour$" 2> /dev/null | head -n 1 || true)
        [ -n "$setup$main" ] && break
        sleep 0.2
    done
    if [ -n "$setup" ]; then
        sleep 2
        read -r x y w h <<< "$(window_geometry "$setup")"
        # The audio system list, then its entry JACK (ALSA, JACK, PulseAudio).
        xdotool mousemove $((x + 286)) $((y + 50)) click 1
        sleep 1
        xdotool mousemove $((x + 240)) $((y + 73)) click 1
        sleep 2
        read -r x y w h <<< "$(window_geometry "$setup")"
        xdotool mousemove $((x + w - 69)) $((y + h - 32)) click 1     # "Connect to JACK"
    fi

    main=$(wait_for_window "^$session - Ardour$" 60) || fail "$format: Ardour did not open the session"
    sleep 3
    read -r x y w h <<< "$(window_geometry "$main")"
    xdotool mousemove $((x + w - 23)) $((y + 72)) click 1           # "Mix"
    sleep 3
    xdotool mousemove $((x + 334)) $((y + 195)) click --repeat 2 --delay 80 1   # the plug-in on its strip
    wait_for_window "Olvarin 7391" 30 > /dev/null || fail "$format: Ardour opened no plug-in window"
    origin=$(wait_for_editor "$work/$session.png" 30) || fail "$format: Ardour's plug-in window does not show the editor"
    read -r ox oy <<< "$origin"
    log "Ardour $format: editor at $ox,$oy"
    check_view_buttons "$work/$session" "$ox" "$oy"
    if [ "$format" = LV2 ]; then
        check_sequencer_page "Ardour LV2" "$(wait_for_window "Olvarin 7391" 10)" "$work/$session" "$ox" "$oy"
    fi

    xdotool mousemove $((ox + 48)) $((oy + 24 + 397)) click 1 mousemove 1 1
    sleep 1
    xdotool windowfocus --sync "$main" key ctrl+s
    sleep 3
    python3 "$HOSTS_DIR/ardour_state.py" check "$work/$session/$session.ardour" "$id" ViewWaveEditor=1 ViewRouting=0 \
        || fail "$format: the saved state does not hold the view chosen with the mouse"
    log "Ardour $format: the view chosen with the mouse is in the saved state"
    stop_started
    stop_jackd
}

if command -v ardour > /dev/null && command -v ardour7-lua > /dev/null && command -v jackd > /dev/null; then
    # Not a first start: no welcome wizard.
    mkdir -p "$HOME/.config/ardour7"
    touch "$HOME/.config/ardour7/.a7"
    export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER=default

    # The VST3 bundle in ~/.vst3, indexed by Ardour's scanner as the application does.
    scanner=/usr/lib/ardour7/ardour-vst3-scanner
    vst3_uid=""
    if [ -x "$scanner" ]; then
        mkdir -p "$HOME/.vst3"
        cp -r "$build_dir/plugins/VST3/Olvarin7391.vst3" "$HOME/.vst3/"
        find "$HOME/.vst3/Olvarin7391.vst3" -exec touch -d '1 minute ago' {} +
        LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} timeout 120 "$scanner" -f \
            "$HOME/.vst3/Olvarin7391.vst3" > "$work/vst3-scanner.log" 2>&1 || fail "Ardour's VST3 scanner failed"
        vst3_uid=$(sed -n 's/.*<VST3Info uid="\([0-9A-F]*\)".*/\1/p' "$HOME"/.cache/ardour7/vst/*.v3i | head -n 1)
    fi

    for format in ${OLVARIN_EDITOR_ARDOUR_FORMATS:-LV2 VST3}; do
        if [ "$format" = VST3 ] && [ -z "$vst3_uid" ]; then log "Ardour VST3: SKIPPED (no VST3 scanner)"; continue; fi
        ardour_editor "$format"
    done
else
    log "Ardour: SKIPPED (ardour, ardour7-lua or jackd not installed)"
fi

log "editors shown and working"
