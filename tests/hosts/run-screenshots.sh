#!/usr/bin/env bash
# The editor as it looks in each host, compared with the reference images in tests/data/screenshots/.
# On a virtual X server of its own, at the stored UI scales 0.5, 1 and 2 (written to the settings file
# before each start, as the corner resizer stores them), the instrument build's editor is shown by:
#   - vst3, lv2: the built bundle loaded through JUCE's plug-in hosting (olvarin_shot_host), blocks
#     running on an audio thread;
#   - standalone: the Standalone build;
#   - jalv: the LV2 build in jalv's GTK window on a JACK server with the dummy driver.
# Only the editor's own area is cut out of the screen, so window chrome plays no part. Each cut-out is compared with
# editor-<scale>.png, or with editor-<host>-<scale>.png where a host shows something of its own (the
# Standalone finds no sequencer beside it and runs its own transport; jalv's LV2 bundle has no
# sequencer beside it): it fails when more than 0.02 % of its pixels differ by more than 3 % in a
# channel (the drawing is deterministic: the fonts are embedded; the allowance is for anti-aliasing). Failing images and their
# difference maps are kept in BUILD_DIR/screenshots-failed/.
#
# usage: run-screenshots.sh BUILD_DIR [--update]
#   --update writes the reference images from this build (the VST3 editor; another host gets an image
#   of its own only where it differs). scripts/update-screenshots.sh does this in one command.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/editor_probe.sh"
build_dir=$(cd "${1:?usage: run-screenshots.sh BUILD_DIR [--update]}" && pwd)
update=${2:-}

need_programs Xvfb xdotool xwininfo import convert compare python3

# The largest scale must fit the display's user area (the editor limits itself to its width and 90 %
# of its height): 1680 x 1436 at scale 2 needs a screen of at least 1680 x 1596.
if [ -z "${OLVARIN_SHOTS_UNDER_XVFB:-}" ]; then
    need_programs xvfb-run
    OLVARIN_SHOTS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1800x1700x24 -noreset" "$0" "$@"
fi

references=$(cd "$HOSTS_DIR/../data/screenshots" 2> /dev/null && pwd || true)
if [ -z "$references" ]; then
    [ "$update" = --update ] || fail "no reference images in tests/data/screenshots/"
    mkdir -p "$HOSTS_DIR/../data/screenshots"
    references=$(cd "$HOSTS_DIR/../data/screenshots" && pwd)
fi
failed_dir="$build_dir/screenshots-failed"
rm -rf "$failed_dir"

shot_host="$build_dir/tests/hosts/shot-host/olvarin_shot_host"
standalone="$build_dir/plugins/Standalone/Olvarin7391"
[ -x "$shot_host" ] || fail "no host program at $shot_host (build the target olvarin_shot_host)"
[ -x "$standalone" ] || fail "no Standalone build at $standalone"

make_workdir
copy_lv2_bundles "$build_dir"
settings="$HOME/.config/Quorvane/OV7391.xml"
mkdir -p "$(dirname "$settings")"

size_at() { # scale → "W H", the editor's size in pixels as the editor computes it
    python3 -c "s = float('$1'); print(int(840 * s), int(s * 718))"
}

# Where the editor lies on the screen, "X Y", from what each host tells or shows:
#   - the host program prints it;
#   - jalv embeds the plug-in's own X window, which has exactly the editor's size;
#   - the Standalone's window holds the editor at the bottom, inside an equal border on three sides.
locate_editor() { # host, scale
    local w h
    read -r w h <<< "$(size_at "$2")"
    case $1 in
        vst3|lv2)
            sed -n 's/^ready \([0-9]*\) \([0-9]*\) .*/\1 \2/p' "$work/$1-$2.log" | head -n 1 ;;
        jalv)
            xwininfo -root -tree | awk -v size="${w}x${h}" '
                $0 ~ " " size "\\+" { n = split($NF, p, "+"); if (n == 3) { print p[2], p[3]; exit } }' ;;
        standalone)
            local id wx wy ww wh border
            id=$(xdotool search --onlyvisible --name "^Olvarin 7391$" 2> /dev/null | head -n 1) || return 1
            [ -n "$id" ] || return 1
            read -r wx wy ww wh <<< "$(xdotool getwindowgeometry --shell "$id" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf "%s ", $2 }')"
            border=$(((ww - w) / 2))
            [ $border -ge 0 ] || return 1
            echo "$((wx + border)) $((wy + wh - border - h))" ;;
    esac
}

# Waits until the editor shows and holds still (two cut-outs half a second apart are the same),
# leaving the cut-out in $work/<host>-<scale>.png.
capture_editor() { # host, scale, seconds
    local host=$1 scale=$2 name="$1-$2" previous="" origin w h probe
    read -r w h <<< "$(size_at "$scale")"
    # A pixel of the dark corner, at design point (800, 710).
    read -r -a probe <<< "$(python3 -c "s = float('$scale'); print(int(800.5 * s), int(710.5 * s))")"
    for _ in $(seq $(($3 * 2))); do
        sleep 0.5
        origin=$(locate_editor "$host" "$scale" || true)
        [[ $origin =~ ^([0-9]+)\ ([0-9]+)$ ]] || continue
        import -window root -crop "${w}x${h}+${BASH_REMATCH[1]}+${BASH_REMATCH[2]}" +repage "$work/$name.png" 2> /dev/null || continue
        # Not yet painted: the editor's corner behind the version label is still missing.
        [ "$(pixel "$work/$name.png" "${probe[0]}" "${probe[1]}")" = "${corner_colour#\#}" ] || continue
        if [ -n "$previous" ] && [ "$(compare -metric AE "$work/$name.png" "$previous" null: 2>&1 || true)" = 0 ]; then
            return 0
        fi
        cp "$work/$name.png" "$work/$name-previous.png"
        previous="$work/$name-previous.png"
    done
    return 1
}

failures=()
check_or_update() { # host, scale
    local host=$1 scale=$2 shot="$work/$1-$2.png" own="$references/editor-$1-$2.png" common="$references/editor-$2.png"
    local reference=$common
    [ -f "$own" ] && reference=$own

    if [ "$update" = --update ] && [ "$host" = vst3 ]; then
        convert "$shot" -strip -define png:compression-level=9 "$common"
        rm -f "$own"
        log "$host at $scale: reference written"
        return 0
    fi

    local w h allowed differing
    read -r w h <<< "$(size_at "$scale")"
    allowed=$((w * h / 5000))
    [ "$update" = --update ] && reference=$common
    differing=$(compare -metric AE -fuzz 3% "$shot" "$reference" "$work/$host-$scale-diff.png" 2>&1 || true)
    if [ "$update" = --update ]; then
        if [[ $differing =~ ^[0-9]+$ ]] && [ "$differing" -le "$allowed" ]; then
            rm -f "$own"
        else
            convert "$shot" -strip -define png:compression-level=9 "$own"
            log "$host at $scale: differs from the VST3 editor in $differing pixels; reference of its own written"
        fi
        return 0
    fi

    if [[ $differing =~ ^[0-9]+$ ]] && [ "$differing" -le "$allowed" ]; then
        log "$host at $scale: matches $(basename "$reference") ($differing of $((w * h)) pixels differ, $allowed allowed)"
    else
        mkdir -p "$failed_dir"
        cp "$shot" "$failed_dir/$host-$scale.png"
        [ -f "$work/$host-$scale-diff.png" ] && cp "$work/$host-$scale-diff.png" "$failed_dir/$host-$scale-diff.png"
        log "$host at $scale: DIFFERS from $(basename "$reference") ($differing pixels, $allowed allowed); see $failed_dir"
        failures+=("$host-$scale")
    fi
}

# The JACK server lives across hosts and scales; it ends with the script, whatever the outcome.
start_jack() {
    [ -n "$jackd_pid" ] && return 0
    export JACK_DEFAULT_SERVER="olvarin-shots-$$"
    start_jackd -r 48000 -p 1024
}

have_jalv=""
command -v jalv.gtk3 > /dev/null && command -v jackd > /dev/null && have_jalv=1
[ -n "$have_jalv" ] || log "jalv: SKIPPED (jalv.gtk3 or jackd not installed)"

for scale in 0.5 1 2; do
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<OV7391_CUSTOM_SETTINGS><UiScale Factor="%s"/></OV7391_CUSTOM_SETTINGS>\n' \
        "$scale" > "$settings"

    for format in VST3 LV2; do
        host=${format,,}
        # Without LV2_PATH: the host program loads the bundles of the build folder, and a second copy
        # of the same plug-in on the path would let the LV2 world pick its UI from the other one.
        start_background "$host-$scale" env -u LV2_PATH "$shot_host" "$format" "$build_dir/plugins" 120
        for _ in $(seq 150); do grep -q '^ready' "$work/$host-$scale.log" && break; sleep 0.2; done
        grep -q '^ready' "$work/$host-$scale.log" || fail "$format: the host program showed no editor"
        capture_editor "$host" "$scale" 20 || fail "$format at $scale: no steady editor on the screen"
        stop_started
        check_or_update "$host" "$scale"
    done

    # Each start a first start: the app keeps the patch it quits with (the SIGTERM that ends it here
    # included) for its next start, and the references show the patch a first start opens with.
    rm -f "$HOME/.config/Olvarin 7391.settings"
    start_background "standalone-$scale" "$standalone"
    capture_editor standalone "$scale" 30 || fail "Standalone at $scale: no steady editor on the screen"
    stop_started
    check_or_update standalone "$scale"

    if [ -n "$have_jalv" ]; then
        start_jack
        start_background "jalv-$scale" jalv.gtk3 -n "olv-shot" "$(uri_of Olvarin7391)"
        capture_editor jalv "$scale" 30 || fail "jalv at $scale: no steady editor on the screen"
        stop_started
        check_or_update jalv "$scale"
    fi
done

if [ ${#failures[@]} -gt 0 ]; then
    fail "the editor looks different in: ${failures[*]} (if the drawing changed on purpose: scripts/update-screenshots.sh)"
fi
log "the editor matches its reference images in every host at every scale"
