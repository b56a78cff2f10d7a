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

# The server picks a free display and writes its number to the file.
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
    exit 1
fi
export DISPLAY=":$display"

HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wpid=$!
# The window manager is ready once it has claimed the screen.
ready=""
for _ in $(seq 1 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        ready=1
        break
    fi
    kill -0 "$wpid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$ready" ]; then
    echo "with_desktop: openbox did not start"
    cat "$work/openbox.log"
    exit 1
fi

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work"
timeout -k 10 300 "$@"
