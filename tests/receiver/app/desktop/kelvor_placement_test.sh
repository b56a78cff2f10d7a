#!/usr/bin/env bash
# Runs the kelvor program on the 1024 x 768 X server that with_desktop.sh started, with window layouts
# in its settings that do not suit that screen: one saved on a larger screen, one that is nonsense. Its
# main window must open whole on the screen, frame and status bar included, each time. Every wait is
# bounded.
#
#   tests/platform/gui/desktop/with_desktop.sh tests/receiver/app/desktop/kelvor_placement_test.sh build/receiver/app/kelvor
set -u
# shellcheck source=kelvor_desktop_common.sh
source "$(dirname "$0")/kelvor_desktop_common.sh"

read -r screen_w screen_h < <(xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
[ -n "${screen_w:-}" ] || { screen_w=1024; screen_h=768; }

# The frame's outer rectangle of a window (the window manager's frame included): x y w h.
outer() {
    local id=$1 frame
    frame=$(xwininfo -id "$id" -children 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    # The window manager's frame is the top child of the root above the window.
    while [ -n "$frame" ] && ! xwininfo -id "$frame" -children 2>/dev/null | grep -q 'Parent window id: .*(the root window)'; do
        frame=$(xwininfo -id "$frame" -children 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    done
    [ -n "$frame" ] || frame=$id
    xwininfo -id "$frame" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

check_layout() {
    local what=$1 layout=$2
    mkdir -p "$work/$what"
    printf '[RTTY]\r\n[Layout]\r\n%b' "$layout" >"$work/$what/KELVOR.INI"
    (cd "$work/$what" && HOME="$work" XDG_DATA_HOME="$work/data" KELVOR_WAVEIN_FILE="$silence" \
        KELVOR_WAVEIN_LOOP=1 exec "$kelvor" >"$work/kelvor.log" 2>&1) &
    pid=$!
    window=""
    find_window() {
        window=$(xdotool search --onlyvisible --name '^Kelvor$' 2>/dev/null | head -n 1)
        [ -n "$window" ]
    }
    wait_for 150 find_window || fail "$what: the main window did not open"
    started() { ls "$work/$what/Raw_Logs/"*.TXT >/dev/null 2>&1; }
    wait_for 150 started || fail "$what: the program did not finish its start"
    framed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }
    wait_for 50 framed || fail "$what: the window manager did not frame the window"
    # Settled where the program placed it.
    local last="" now
    settled() {
        now=$(outer "$window")
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.3
        return 1
    }
    wait_for 50 settled || fail "$what: the window did not settle ($(outer "$window"))"
    read -r x y w h <<<"$(outer "$window")"
    echo "$what: frame at $x,$y size ${w}x${h} on a ${screen_w}x${screen_h} screen"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
        fail "$what: the window is not wholly on the screen"
    [ "$w" -ge 200 ] && [ "$h" -ge 120 ] || fail "$what: the window is too small to use (${w}x${h})"
    kill -TERM "$pid"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    wait_for 100 ended || fail "$what: the program did not end"
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "$what: the program ended with status $status"
}

check_layout larger 'Left=0\r\nTop=0\r\nWidth=1280\r\nHeight=1024\r\n'
check_layout nonsense 'Left=-5000\r\nTop=99999\r\nWidth=-20\r\nHeight=5\r\n'
echo "both layouts open whole on the screen"
