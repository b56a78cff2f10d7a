#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, 1024 x 768) with a window manager (openbox), as a desktop
# user would have it, and stops both afterwards. Every wait is bounded.
#
#   tests/platform/gui/desktop/with_desktop.sh build/tools/formshot/formshot /tmp/formshot.png
#
# Exits 77 (a skipped test) when Xvfb, openbox or xdotool is missing; scripts/setup installs them.
set -u

for tool in Xvfb openbox xdotool xprop xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "desktop tests skipped: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
xpid=""
wpid=""
cleanup() {
    [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    [ -n "$wpid" ] && wait "$wpid" 2>/dev/null
    [ -n "$xpid" ] && wait "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

stop_desktop() {
    [ -n "$wpid" ] && kill "$wpid" 2>/dev/null && wait "$wpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    wpid=""
    xpid=""
}

# Starts the server on a free display (it writes the number to the file) and the window manager on it.
# Several desktops may start at once on this machine: when two servers race for a display, the loser can
# go away after announcing its number, so a start that does not come up is retried on a fresh server.
start_desktop() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xpid=$!
    display=""
    for _ in $(seq 1 200); do
        display=$(tr -d '\n' <"$work/display" 2>/dev/null)
        [ -n "$display" ] && break
        kill -0 "$xpid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        echo "with_desktop: Xvfb did not start"
        cat "$work/xvfb.log"
        return 1
    fi
    export DISPLAY=":$display"

    HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wpid=$!
    # The window manager is ready once it has claimed the screen.
    for _ in $(seq 1 200); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
            kill -0 "$xpid" 2>/dev/null && return 0
        fi
        kill -0 "$wpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "with_desktop: openbox did not start"
    cat "$work/openbox.log"
    return 1
}

started=""
for attempt in 1 2 3; do
    if start_desktop; then
        started=1
        break
    fi
    stop_desktop
    echo "with_desktop: attempt $attempt failed, starting a fresh server"
done
[ -n "$started" ] || exit 1

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work"
# On an X display the window system layer connects to the message bus and reads the font
# configuration; both libraries keep allocations for the life of the process. A sanitizer build's leak
# checker would report them in every program run here (the test programs and Kelvor itself), so it is
# told they are not ours.
printf 'leak:libdbus-1.so\nleak:libfontconfig.so\n' >"$work/leaks.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/leaks.supp"
timeout -k 10 300 "$@"
