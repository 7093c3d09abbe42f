# Helpers of the editor checks: find the plug-in's editor in a screenshot of the X screen and read
# pixels; sourced, not run. Needs ImageMagick (import, convert) and xdotool.

# The dark chamfered corner behind the version label (0xff202121) is drawn by nothing else on the
# screen; its bounding box ends at the editor's bottom-right corner.
corner_colour='#202121'

screenshot() { # file
    import -window root "$1" 2> /dev/null || fail "cannot take a screenshot"
}

corner_pixels() { # file → number of pixels in the corner colour
    convert "$1" -fill black +opaque "$corner_colour" -fill white -opaque "$corner_colour" \
        -format '%[fx:round(mean*w*h)]' info:
}

# Prints "x y" of the editor's top-left corner on the screen, for an editor at scale 1.
editor_origin() { # file
    local box
    box=$(convert "$1" -fill black +opaque "$corner_colour" -fill white -opaque "$corner_colour" -format '%@' info:)
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    local x=$((BASH_REMATCH[3] + BASH_REMATCH[1] - 840)) y=$((BASH_REMATCH[4] + BASH_REMATCH[2] - 718))
    # The corner's last column may be lost to the host's clipping: one pixel either way is fine.
    echo "$((x < 0 ? 0 : x)) $((y < 0 ? 0 : y))"
}

pixel() { # file, x, y → hex colour "RRGGBB"
    convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[hex:p{0,0}]' info: | cut -c1-6
}

# Waits until a window whose name matches appears; prints its id.
wait_for_window() { # name pattern, seconds
    local id
    for _ in $(seq $(($2 * 5))); do
        id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

# Waits until the editor's corner shows on the screen; prints the editor's origin.
wait_for_editor() { # screenshot file, seconds
    for _ in $(seq $(($2 * 2))); do
        screenshot "$1"
        if [ "$(corner_pixels "$1")" -gt 2000 ]; then editor_origin "$1"; return 0; fi
        sleep 0.5
    done
    return 1
}

# Whether a button's pixel shows it lit (the accent colour) rather than dark.
is_lit() { # hex colour
    [ $((16#${1:4:2})) -gt 96 ]
}

# Real clicks on the two view buttons at their design places (the main panel lies 24 pixels below
# the menu bar): each click must light the clicked button and put the other out.
check_view_buttons() { # shot prefix, origin x, origin y
    local prefix=$1 ox=$2 oy=$3
    local wave_x=$((ox + 14)) wave_y=$((oy + 24 + 397)) routing_x=$((ox + 14)) routing_y=$((oy + 24 + 381))

    # The pointer leaves after each click so that no hover highlight is looked at.
    xdotool mousemove $((ox + 48)) $((oy + 24 + 397)) click 1 mousemove 1 1
    sleep 1
    screenshot "$prefix-wave.png"
    is_lit "$(pixel "$prefix-wave.png" $wave_x $wave_y)" || fail "a click on WAVE EDITOR did not light it"
    ! is_lit "$(pixel "$prefix-wave.png" $routing_x $routing_y)" || fail "ROUTING stayed lit beside WAVE EDITOR"

    xdotool mousemove $((ox + 48)) $((oy + 24 + 381)) click 1 mousemove 1 1
    sleep 1
    screenshot "$prefix-routing.png"
    is_lit "$(pixel "$prefix-routing.png" $routing_x $routing_y)" || fail "a click on ROUTING did not light it"
    ! is_lit "$(pixel "$prefix-routing.png" $wave_x $wave_y)" || fail "WAVE EDITOR stayed lit beside ROUTING"
    log "view buttons switch under real clicks"
}
