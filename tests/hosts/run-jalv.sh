#!/usr/bin/env bash
# jalv, a plain LV2 host, on a JACK server with the dummy driver: each LV2 build loads with the host
# patch as its saved state (output to the host), and what comes out of its MIDI port is checked
# while the transport rolls and after it stops (check_midi_dump.py), with notes sent in throughout.
# Then the two builds with buses run the audio CV host patch with audio CV switched on in the settings
# file, and what their ten audio output ports carry while stopped and while rolling is checked
# (check_cv_capture.py).
#
# usage: run-jalv.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
build_dir=$(cd "${1:?usage: run-jalv.sh BUILD_DIR}" && pwd)

need_programs jackd jalv jack_lsp jack_connect jack_midi_dump jack_transport jack_midiseq jack_rec python3
make_workdir
copy_lv2_bundles "$build_dir"

export JACK_DEFAULT_SERVER="olvarin-hosts-$$"

# A long period leaves a loaded machine time to finish each cycle (the server runs without real-time
# scheduling); the checker also copes with the odd overrun.
period=1024
start_jackd -r 48000 -p $period

wait_for_port() { # port, seconds
    for _ in $(seq $(($2 * 5))); do jack_lsp 2> /dev/null | grep -qx "$1" && return 0; sleep 0.2; done
    fail "no JACK port $1"
}

# A client's ports are listed from their registration on, but JACK connects them only once the client
# has been activated, a moment later (jack_midi_dump first tries to lock its memory, for one); a
# jack_connect falling in between is refused ("Cannot connect ports owned by inactive clients").
connect_ports() { # from, to
    for _ in $(seq 50); do jack_connect "$1" "$2" 2> /dev/null && return 0; sleep 0.1; done
    jack_connect "$1" "$2" || fail "cannot connect $1 to $2"
}

transport() { timeout 10 sh -c "echo $1 | jack_transport" > /dev/null 2>&1 || fail "jack_transport $1"; }

# jalv reads commands from its standard input: it gets a pipe that stays open and silent until the
# end, when one empty line lets it see the termination signal.
start_jalv() { # client name, state folder, log
    mkfifo "$work/$1.in"
    exec 3<> "$work/$1.in"
    jalv -n "$1" -x -l "$2" <&3 > "$3" 2>&1 &
    jalv_pid=$!
    started_pids+=("$jalv_pid")
}

stop_jalv() {
    kill $jalv_pid 2> /dev/null || true
    echo >&3
    stop_pid $jalv_pid 2
    exec 3>&-
}

# Captures the plug-in's MIDI output into $work/<name>.dump while the given commands run.
capture() { # client, name, commands...
    local client=$1 name=$2; shift 2
    jack_midi_dump -a "$name" > "$work/$name.dump" 2> "$work/$name.log" &
    local pid=$!
    started_pids+=("$pid")
    wait_for_port "$name:input" 10
    connect_ports "$client:out" "$name:input"
    "$@"
    sleep 0.3
    stop_pid $pid 2
}

# Ticks of controller 20 (target 0) in a capture so far.
ticks_in() { grep -c ': b2 14 ' "$1" || true; }

# Rolls for at least 2.3 s, and on until the capture holds the ticks the check needs with some to
# spare (a loaded machine whose server overruns runs the plug-in for fewer cycles in that time);
# then stops, and waits until the last pair, the initial gain's, is in and nothing more comes.
rolling_then_stop() { # capture file
    local last=-1 now quiet=0
    transport play
    sleep 2.3
    for _ in $(seq 150); do [ "$(ticks_in "$1")" -ge 72 ] && break; sleep 0.2; done
    transport stop
    for _ in $(seq 100); do
        now=$(ticks_in "$1")
        if [ "$now" = "$last" ] && grep ': b2 14 ' "$1" | tail -n 1 | grep -q ': b2 14 3f'; then
            quiet=$((quiet + 1))
            [ $quiet -ge 2 ] && break
        else
            quiet=0
        fi
        last=$now
        sleep 0.2
    done
}

# Overruns the server has logged so far.
overruns() { grep -c 'XRun' "$work/jackd-$JACK_DEFAULT_SERVER.log" || true; }

failures=0
for build in "${BUILDS[@]}"; do
    uri=$(uri_of "$build")
    client="olv-$build"
    python3 "$HOSTS_DIR/olvarin_state.py" lv2-state "$HOSTS_DIR/host-patch.xml" "$uri" "$work/state-$build"

    start_jalv "$client" "$work/state-$build" "$work/jalv-$build.log"
    wait_for_port "$client:out" 20

    jack_midiseq "seq-$build" 24000 0 60 6000 12000 64 6000 > "$work/seq-$build.log" 2>&1 &
    seq_pid=$!
    started_pids+=("$seq_pid")
    wait_for_port "seq-$build:out" 10
    connect_ports "seq-$build:out" "$client:in"
    sleep 0.5

    overruns_before=$(overruns)
    capture "$client" "rolling-$build" rolling_then_stop "$work/rolling-$build.dump"
    capture "$client" "stopped-$build" sleep 1.2

    if python3 "$HOSTS_DIR/check_midi_dump.py" "$work/rolling-$build.dump" "$work/stopped-$build.dump" $period \
        $(($(overruns) - overruns_before)) > "$work/check-$build.txt"; then
        log "$build ($uri): ok"
        cat "$work/check-$build.txt"
    else
        log "$build ($uri): FAILED"
        cat "$work/check-$build.txt"
        failures=$((failures + 1))
    fi

    stop_pid $seq_pid 2
    stop_jalv
    transport "locate 0"
done

[ $failures -eq 0 ] || fail "$failures of ${#BUILDS[@]} LV2 builds failed in jalv"
log "all ${#BUILDS[@]} LV2 builds passed in jalv"

# Audio CV: the switch on, as the settings page leaves it, for every instance started from now on.
mkdir -p "$HOME/.config/Quorvane"
cat > "$HOME/.config/Quorvane/OV7391.xml" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<OV7391_CUSTOM_SETTINGS><AudioCVState Enable="true"/></OV7391_CUSTOM_SETTINGS>
SETTINGS

cv_builds=(Olvarin7391 Olvarin7391Kesta)
for build in "${cv_builds[@]}"; do
    uri=$(uri_of "$build")
    client="olv-cv-$build"
    python3 "$HOSTS_DIR/olvarin_state.py" lv2-state "$HOSTS_DIR/host-patch-cv.xml" "$uri" "$work/state-cv-$build"

    start_jalv "$client" "$work/state-cv-$build" "$work/jalv-cv-$build.log"
    ports=()
    for n in $(seq 10); do wait_for_port "$client:audio_out_$n" 20; ports+=("$client:audio_out_$n"); done

    jack_rec -b 32 -d 1 -f "$work/cv-stopped-$build.wav" "${ports[@]}" > "$work/jack_rec-$build.log" 2>&1 \
        || fail "jack_rec failed"
    transport play
    sleep 0.3
    jack_rec -b 32 -d 2 -f "$work/cv-rolling-$build.wav" "${ports[@]}" >> "$work/jack_rec-$build.log" 2>&1 \
        || fail "jack_rec failed"
    transport stop

    if python3 "$HOSTS_DIR/check_cv_capture.py" "$work/cv-stopped-$build.wav" "$work/cv-rolling-$build.wav" > "$work/check-cv-$build.txt"; then
        log "$build audio CV: ok"
    else
        log "$build audio CV: FAILED"
        failures=$((failures + 1))
    fi
    cat "$work/check-cv-$build.txt"

    stop_jalv
    transport "locate 0"
done

[ $failures -eq 0 ] || fail "$failures of ${#cv_builds[@]} LV2 builds with buses failed their audio CV in jalv"
log "the audio CV of both LV2 builds with buses passed in jalv"
