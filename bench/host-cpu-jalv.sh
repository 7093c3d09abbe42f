#!/usr/bin/env bash
# What the whole host process costs with our instrument in it, beside a small plug-in of the same
# kind: jalv on a JACK server with the dummy driver (48 kHz, 256 frames), the transport rolling and a
# note every beat, once with the instrument build running bench/jalv-busy-patch.xml and once with
# QMidiArp's LFO (Debian package qmidiarp). Each runs for SECONDS after a short settling time; the
# CPU time of the jalv process (all its threads, from /proc) and its threads' wake-ups are read
# before and after. The two alternate for ROUNDS rounds; the medians are reported, with their ratio.
#
# A measurement, not a test: figures vary with the machine and its load. Goal: at most 1.5 times
# QMidiArp's LFO.
#
# usage: bench/host-cpu-jalv.sh [BUILD_DIR [SECONDS [ROUNDS]]]     (defaults: build 20 3)
# needs: jackd2, jalv, qmidiarp, python3 (apt-get install jackd2 jalv qmidiarp python3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-20}
rounds=${3:-3}

ours_uri="https://quorvane.org/plugins/olvarin7391"
theirs_uri="https://git.code.sf.net/p/qmidiarp/lfo"

for program in jackd jalv jack_lsp jack_connect jack_transport jack_midiseq python3; do
    command -v "$program" > /dev/null || { echo "not installed: $program (apt-get install jackd2 jalv python3)" >&2; exit 2; }
done
[ -d /usr/lib/lv2/qmidiarp_lfo.lv2 ] || { echo "not installed: qmidiarp (apt-get install qmidiarp)" >&2; exit 2; }
[ -d "$build_dir/plugins/LV2/Olvarin7391.lv2" ] || { echo "no $build_dir/plugins/LV2/Olvarin7391.lv2: build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/olvarin-host-cpu.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 20); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The plug-in's own settings stay out of the user's home.
export HOME="$work/home"
mkdir -p "$HOME"
export LV2_PATH="$build_dir/plugins/LV2:/usr/lib/lv2"
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="olvarin-bench-$$"

python3 "$here/../tests/hosts/jack_registry.py" sweep || true
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=("$!")
disown
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.2; done

wait_for_port() { for _ in $(seq 100); do jack_lsp 2> /dev/null | grep -qx "$1" && return 0; sleep 0.1; done; echo "no port $1" >&2; exit 1; }

# A note every beat at 120 BPM (24000 samples), held for half a beat.
jack_midiseq beat 24000 0 60 12000 > "$work/seq.log" 2>&1 &
pids+=("$!")
disown
wait_for_port "beat:out"
echo play | jack_transport > /dev/null 2>&1

python3 "$here/../tests/hosts/olvarin_state.py" lv2-state "$here/jalv-busy-patch.xml" "$ours_uri" "$work/busy-state"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }

# measure NAME URI [STATE_DIR]: prints "cpu_seconds_per_minute wakeups_per_second"
measure() {
    local name=$1 uri=$2 state=${3:-}
    mkfifo "$work/$name.in"
    exec 3<> "$work/$name.in"
    if [ -n "$state" ]; then
        jalv -n "$name" -x -l "$state" <&3 > "$work/$name.log" 2>&1 &
    else
        jalv -n "$name" -x "$uri" <&3 > "$work/$name.log" 2>&1 &
    fi
    local pid=$!
    pids+=("$pid")
    # The MIDI input: "in" for JUCE's LV2 wrapper, "MidiIn" for QMidiArp.
    local in_port=""
    for _ in $(seq 100); do
        in_port=$(jack_lsp 2> /dev/null | grep -m1 -x -e "$name:in" -e "$name:MidiIn" || true)
        [ -n "$in_port" ] && break
        sleep 0.1
    done
    [ -n "$in_port" ] || { echo "$name did not start (see $work/$name.log)" >&2; exit 1; }
    jack_connect beat:out "$in_port"
    sleep 3

    local hz ticks0 ticks1 wake0 wake1
    hz=$(getconf CLK_TCK)
    ticks0=$(cpu_ticks $pid); wake0=$(wakeups $pid)
    sleep "$seconds"
    ticks1=$(cpu_ticks $pid); wake1=$(wakeups $pid)

    kill "$pid" 2> /dev/null || true
    echo >&3
    wait "$pid" 2> /dev/null || true
    exec 3>&-
    rm -f "$work/$name.in"
    awk -v t=$((ticks1 - ticks0)) -v w=$((wake1 - wake0)) -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "%.3f %.0f\n", t / hz * 60 / s, w / s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours=() theirs=() ours_wake=() theirs_wake=()
echo "jalv on JACK (dummy, 48 kHz, 256 frames), transport rolling, a note every beat; ${seconds} s per run"
printf "%-6s %-34s %22s %16s\n" round plug-in "CPU s per minute" "wake-ups per s"
for round in $(seq "$rounds"); do
    read -r cpu wake < <(measure "olv-$round" "$ours_uri" "$work/busy-state")
    ours+=("$cpu"); ours_wake+=("$wake")
    printf "%-6s %-34s %22s %16s\n" "$round" "Olvarin 7391, busy patch" "$cpu" "$wake"
    read -r cpu wake < <(measure "qlfo-$round" "$theirs_uri")
    theirs+=("$cpu"); theirs_wake+=("$wake")
    printf "%-6s %-34s %22s %16s\n" "$round" "QMidiArp LFO" "$cpu" "$wake"
done

ours_median=$(printf "%s\n" "${ours[@]}" | median)
theirs_median=$(printf "%s\n" "${theirs[@]}" | median)
printf "%-6s %-34s %22s %16s\n" median "Olvarin 7391, busy patch" "$ours_median" "$(printf "%s\n" "${ours_wake[@]}" | median)"
printf "%-6s %-34s %22s %16s\n" median "QMidiArp LFO" "$theirs_median" "$(printf "%s\n" "${theirs_wake[@]}" | median)"
awk -v a="$ours_median" -v b="$theirs_median" \
    'BEGIN { r = b > 0 ? a / b : 0; printf "ratio: %.2f (goal: at most 1.5, %s)\n", r, r <= 1.5 ? "met" : "not met" }'
