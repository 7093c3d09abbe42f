# Shared helpers of the real-host tests; sourced, not run.
# Every background process a test starts is recorded and ended on exit, newest first.

export HOSTS_DIR
HOSTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILDS=(Olvarin7391 Olvarin7391Kesta Olvarin7391Vorn)
URI_BASE="https://quorvane.org/plugins"
started_pids=()

uri_of() { echo "$URI_BASE/$(echo "$1" | tr '[:upper:]' '[:lower:]')"; }

log() { echo "[$(basename "$0" .sh)] $*"; }
fail() { echo "[$(basename "$0" .sh)] FAIL: $*" >&2; exit 1; }

# Exits 0 with a SKIPPED line when one of the programs is missing.
need_programs() {
    local missing=()
    for program in "$@"; do command -v "$program" > /dev/null || missing+=("$program"); done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "SKIPPED $(basename "$0"): not installed: ${missing[*]} (packages in tests/hosts/packages.txt)"
        exit 0
    fi
}

start_background() { # name, command...: runs the command in the background, output to $work/<name>.log
    local name=$1; shift
    "$@" > "$work/$name.log" 2>&1 &
    started_pids+=("$!")
}

stop_pid() { # pid, seconds: ends the process, forcibly when it has not ended cleanly in time
    kill "$1" 2> /dev/null || true
    for _ in $(seq $(($2 * 5))); do kill -0 "$1" 2> /dev/null || break; sleep 0.2; done
    kill -9 "$1" 2> /dev/null || true
    wait "$1" 2> /dev/null || true
}

stop_started() { # one after the other, newest first: clients are gone before their server ends
    local i
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do stop_pid "${started_pids[$i]}" 5; done
    started_pids=()
}

# A JACK server with the dummy driver, named $JACK_DEFAULT_SERVER, kept apart from started_pids so
# that it outlives the clients stopped between steps. It must end cleanly (stop_jackd): a server
# killed outright keeps its slot in JACK's registry of running servers.
jackd_pid=""
start_jackd() { # jackd driver arguments...
    [ -z "$jackd_pid" ] || fail "a JACK server is already running"
    python3 "$HOSTS_DIR/jack_registry.py" sweep || true
    export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy "$@" > "$work/jackd-$JACK_DEFAULT_SERVER.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && return 0; sleep 0.2; done
    fail "the JACK server did not start"
}

stop_jackd() {
    [ -n "$jackd_pid" ] || return 0
    stop_pid "$jackd_pid" 10
    jackd_pid=""
}

finish() { # exit status
    stop_started
    stop_jackd
    [ "$1" -eq 0 ] || dump_logs
    [ -n "${KEEP_HOST_TEST_FILES:-}" ] || rm -rf "$work"
    exit "$1"
}

# A scratch folder ($work) with a home of its own, removed on exit unless KEEP_HOST_TEST_FILES is set.
make_workdir() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/olvarin-$(basename "$0" .sh).XXXXXX")
    export HOME="$work/home"
    mkdir -p "$HOME"
    trap 'finish $?' EXIT
    trap 'exit 130' INT TERM
}

dump_logs() {
    for f in "$work"/*.log; do
        [ -f "$f" ] || continue
        echo "----- $(basename "$f") (last 40 lines)" >&2
        tail -n 40 "$f" >&2
    done
}

# Copies the three LV2 bundles into $work/lv2 (only ours: hosts then see nothing else of the build).
copy_lv2_bundles() {
    local build_dir=$1
    mkdir -p "$work/lv2"
    for build in "${BUILDS[@]}"; do
        [ -f "$build_dir/plugins/LV2/$build.lv2/manifest.ttl" ] || fail "no LV2 bundle $build_dir/plugins/LV2/$build.lv2"
        cp -r "$build_dir/plugins/LV2/$build.lv2" "$work/lv2/"
    done
    export LV2_PATH="$work/lv2"
}
