#!/usr/bin/env bash
# Runs the kelvor program in fax mode on the X server and window manager that with_desktop.sh started,
# minimises its fax window as a panel or the window's minimise button asks the window manager to, and
# closes it with the window's close box as a user does (the window manager asks the window to close).
# Each time the fax window goes alone; the main window stays on the screen, neither minimised nor
# hidden, and the program runs on. Choosing HF-FAX again brings the fax window back. Every wait is
# bounded.
#
#   tests/platform/gui/desktop/with_desktop.sh tests/receiver/app/desktop/kelvor_faxwindow_test.sh build/receiver/app/kelvor
set -u
# shellcheck source=kelvor_desktop_common.sh
source "$(dirname "$0")/kelvor_desktop_common.sh"

mkdir -p "$work/cwd"
printf '[RTTY]\r\nMode=20\r\n' >"$work/cwd/KELVOR.INI"
(cd "$work/cwd" && HOME="$work" XDG_DATA_HOME="$work/data" KELVOR_WAVEIN_FILE="$silence" KELVOR_WAVEIN_LOOP=1 \
    exec "$kelvor" >"$work/kelvor.log" 2>&1) &
pid=$!

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
main=""
fax=""
find_main() { main=$(visible '^Kelvor$'); [ -n "$main" ]; }
find_fax() { fax=$(visible '^FAX$'); [ -n "$fax" ]; }
wait_for 150 find_main || fail "the main window did not open"
started() { ls "$work/cwd/Raw_Logs/"*.TXT >/dev/null 2>&1; }
wait_for 150 started || fail "the program did not finish its start"
wait_for 100 find_fax || fail "the fax window did not open in fax mode"
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }
wait_for 50 framed "$main" || fail "the window manager did not frame the main window"
wait_for 50 framed "$fax" || fail "the window manager did not frame the fax window"
echo "main window $main, fax window $fax"

state() { xprop -id "$1" _NET_WM_STATE WM_STATE 2>/dev/null | tr -s '\n\t' ' '; }
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
hidden() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: Iconic"; }
main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }
back() { mapped "$fax" && ! iconic "$fax"; }
# HF-FAX from the Mode menu (Alt+M, as the menu's letter opens it) brings the fax window back.
choose_fax() {
    xdotool windowactivate "$main" 2>/dev/null
    wait_for 50 main_active || fail "the main window did not become active"
    xdotool key --clearmodifiers alt+m
    sleep 0.5
    # The Mode menu: RTTY, NAVTEX, PACTOR, HF-FAX.
    xdotool key --clearmodifiers Down Down Down Return
    wait_for 50 back || fail "choosing HF-FAX did not bring the fax window back ($(state "$fax"))"
}
# The main window after the fax window went: still there, neither minimised nor hidden, the program
# running.
main_stays() {
    # Give the window manager time to act on the main window too, as it would with a minimised group.
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended when the fax window $1"
    mapped "$main" || fail "the main window went when the fax window $1 ($(state "$main"))"
    hidden "$main" && fail "the main window was minimised when the fax window $1 ($(state "$main"))"
    iconic "$main" && fail "the main window was minimised when the fax window $1 ($(state "$main"))"
    echo "the main window stays: $(state "$main")"
}

# Minimised (xdotool asks the window manager as a panel or the window's minimise button does).
xdotool windowminimize "$fax"
wait_for 50 iconic "$fax" || fail "the fax window was not minimised ($(state "$fax"))"
echo "fax window minimised"
main_stays "was minimised"
choose_fax
echo "HF-FAX brought the minimised fax window back"

# The close box: the window manager asks the active window to close (Alt+F4 in openbox sends the same
# request as the box in its title bar).
xdotool windowactivate "$fax" 2>/dev/null
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$fax" ]; }
wait_for 50 active || fail "the fax window did not become active"
xdotool key --clearmodifiers alt+F4
gone() { ! mapped "$fax"; }
wait_for 50 gone || fail "the fax window did not go when its close box was used"
echo "fax window closed"
main_stays "was closed"
choose_fax
echo "HF-FAX brought the fax window back"

# Closed as the desktop closes windows: the program ends by itself.
xdotool windowactivate "$main" 2>/dev/null
wait_for 50 main_active || fail "the main window did not become active"
xdotool key --clearmodifiers alt+F4
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 100 ended || fail "the program did not end after its main window was closed"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "closed; the program ended with status 0"
