#!/usr/bin/env bash
# Runs the kelvor program on the X server and window manager that with_desktop.sh started and presses
# Ctrl+Alt+G (Decode From File) as a user does: the file dialog opens while Ctrl and Alt are held, and
# they come up while the dialog has the keyboard, so the main window is never told of their release.
# The dialog cancelled with Esc, a plain S in the main window is a plain S: it does not open the Save
# Buffer dialog as Alt+S does (Alt held for ever would do it). Alt+S still opens it. After chords of Alt
# with Shift, Ctrl, AltGr or the Windows key, Alt tapped alone enters the menu bar. Every wait is
# bounded.
#
#   tests/platform/gui/desktop/with_desktop.sh tests/receiver/app/desktop/kelvor_keys_test.sh build/receiver/app/kelvor
set -u
# shellcheck source=kelvor_desktop_common.sh
source "$(dirname "$0")/kelvor_desktop_common.sh"

mkdir -p "$work/cwd"
printf '[RTTY]\r\n' >"$work/cwd/KELVOR.INI"
(cd "$work/cwd" && HOME="$work" XDG_DATA_HOME="$work/data" KELVOR_WAVEIN_FILE="$silence" KELVOR_WAVEIN_LOOP=1 \
    exec "$kelvor" >"$work/kelvor.log" 2>&1) &
pid=$!

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
main=""
find_main() { main=$(visible '^Kelvor$'); [ -n "$main" ]; }
wait_for 150 find_main || fail "the main window did not open"
started() { ls "$work/cwd/Raw_Logs/"*.TXT >/dev/null 2>&1; }
wait_for 150 started || fail "the program did not finish its start"
framed() { xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }
wait_for 50 framed || fail "the window manager did not frame the main window"

activate_main() {
    xdotool windowactivate "$main" 2>/dev/null
    main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }
    wait_for 50 main_active || fail "the main window did not become active"
}
dialog=""
find_dialog() { dialog=$(visible "$1"); [ -n "$dialog" ]; }
no_dialog() { [ -z "$(visible "$1")" ]; }
# Esc cancels the dialog found last, whose title $1 matches.
cancel_dialog() {
    xdotool windowactivate "$dialog" 2>/dev/null
    xdotool key --clearmodifiers Escape
    wait_for 50 no_dialog "$1" || fail "Esc did not close the dialog $1"
}

activate_main
xdotool key --clearmodifiers ctrl+alt+g
wait_for 50 find_dialog '^Select File$' || fail "Ctrl+Alt+G did not open the file dialog"
echo "file dialog $dialog"
# Esc cancels the dialog (the keys of Ctrl+Alt+G are all up by now, released while it showed).
cancel_dialog '^Select File$'

# A plain S: Alt+S (Save Buffer) would open its dialog at once.
activate_main
xdotool key --clearmodifiers s
wait_for 20 find_dialog '^Save buffer to file$' &&
    fail "a plain S after the file dialog opened Save Buffer, as if Alt were still held"
echo "a plain S opened nothing"

# Alt+S opens the Save Buffer dialog, as it always did.
xdotool key --clearmodifiers alt+s
wait_for 50 find_dialog '^Save buffer to file$' || fail "Alt+S did not open the Save Buffer dialog"
echo "Alt+S opened the Save Buffer dialog"
cancel_dialog '^Save buffer to file$'

# Alt tapped alone enters the menu bar after every chord of Alt that is no tap: Shift and Alt (the chord
# that switches keyboard layouts) pressed and let go in either order, and Alt with Ctrl, AltGr or the
# Windows key. From the bar Enter opens File and Enter again chooses its first item, Decode From File,
# whose dialog opens. A chord that had entered the bar itself would be left by the tap, and the Enters
# would open nothing.
chords=(
    "keydown shift keydown alt keyup shift keyup alt"
    "keydown shift keydown alt keyup alt keyup shift"
    "keydown alt keydown shift keyup shift keyup alt"
    "keydown alt keydown shift keyup alt keyup shift"
    "keydown ctrl keydown alt keyup ctrl keyup alt"
    "keydown alt keydown ISO_Level3_Shift keyup ISO_Level3_Shift keyup alt"
    "keydown super keydown alt keyup alt keyup super"
)
for chord in "${chords[@]}"; do
    activate_main
    # shellcheck disable=SC2086 # the chord is xdotool's words
    xdotool $chord sleep 0.2 key --delay 40 alt Return Return
    wait_for 50 find_dialog '^Select File$' || fail "after $chord, Alt alone did not enter the menu bar"
    echo "after $chord, Alt alone entered the menu bar"
    cancel_dialog '^Select File$'
done

# Closed as the desktop closes windows: the program ends by itself.
activate_main
xdotool key --clearmodifiers alt+F4
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 100 ended || fail "the program did not end after its main window was closed"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "closed; the program ended with status 0"
