#!/usr/bin/env bash
# Runs the kelvor program on the X server and window manager that with_desktop.sh started, and drives
# its main window as a user would: it must open, take a new size, minimise and come back, and end
# when it is closed, with its raw log written. Every wait is bounded.
#
#   tests/platform/gui/desktop/with_desktop.sh tests/receiver/app/desktop/kelvor_desktop_test.sh build/receiver/app/kelvor
set -u
# shellcheck source=kelvor_desktop_common.sh
source "$(dirname "$0")/kelvor_desktop_common.sh"

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cwd"
cd "$work/cwd" || fail "no working folder"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    KELVOR_WAVEIN_FILE="$silence" KELVOR_WAVEIN_LOOP=1 "$kelvor" >"$work/kelvor.log" 2>&1 &
pid=$!

window=""
find_window() {
    window=$(xdotool search --onlyvisible --name '^Kelvor$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
wait_for 150 find_window || fail "the main window did not open"
echo "main window $window"
# The first activation has run once today's raw log exists; the window is then the user's.
started() { ls "$work/data/kelvor/Raw_Logs/"*.TXT >/dev/null 2>&1; }
wait_for 150 started || fail "the program did not finish its start"

geometry() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p'; }
state() { xprop -id "$window" _NET_WM_STATE 2>/dev/null; }

# Framed by the window manager and settled: the program fits its window to the frame once it learns
# the frame's size, which a user's first resize does not come before.
framed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }
wait_for 50 framed || fail "the window manager did not frame the window"
last=""
settled() {
    local now
    now=$(geometry)
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.4
    return 1
}
wait_for 50 settled || fail "the window's size did not settle ($(geometry))"

# A new size from the window manager (as a drag of the frame gives it).
xdotool windowsize "$window" 640 460
has_size() { [ "$(geometry)" = "640x460" ]; }
wait_for 50 has_size || fail "the window did not take the size 640x460 (it is $(geometry))"
echo "resized to $(geometry)"

# Minimised and restored.
xdotool windowminimize "$window"
hidden() { state | grep -q _NET_WM_STATE_HIDDEN; }
wait_for 50 hidden || fail "the window was not minimised ($(state))"
echo "minimised"
xdotool windowactivate "$window" 2>/dev/null
shown() { ! hidden; }
wait_for 50 shown || fail "the window did not come back ($(state))"
wait_for 50 has_size || fail "the restored window lost its size ($(geometry))"
echo "restored at $(geometry)"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

# Closed as the desktop closes windows (Alt+F4 in openbox): the program ends by itself.
xdotool windowactivate "$window" 2>/dev/null
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
wait_for 50 active || fail "the window did not become active"
xdotool key --clearmodifiers alt+F4
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 100 ended || fail "the program did not end after its window was closed"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ ! -e "$work/cwd/KELVOR.INI" ] || fail "settings were written at exit"
echo "closed; the program ended with status 0"
