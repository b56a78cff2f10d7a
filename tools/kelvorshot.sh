#!/usr/bin/env bash
# kelvorshot: a screenshot of the kelvor program's main window as a desktop user sees it, with its
# frame, while it decodes a recording fed as its sound card. Run it on an X server with a window
# manager, for instance the one with_desktop.sh starts:
#
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorshot.sh build/receiver/app/kelvor shot.png \
#       ../shared/recordings/rtty/dwd_rtty_50bd_450hz_8k.wav 2000 20
#
# Arguments: the program, the picture to write, and optionally a WAV file for the sound card (played
# again at its end), the RTTY centre in Hz to tune to (1700 without it) and the seconds to let it
# decode before the shot (10). The program runs in a fresh working folder of its own.
set -u
kelvor=$(realpath "$1")
out=$(realpath -m "$2")
wav=${3:-}
centre=${4:-1700}
seconds=${5:-10}

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/config" "$work/cwd"
# The settings: the centre bin of the tuning (FFT bins of 11025/2048 Hz).
bin=$(awk -v hz="$centre" 'BEGIN { printf "%d", hz * 2048 / 11025 + 0.5 }')
printf '[RTTY]\nCentreBin=%s\n' "$bin" >"$work/cwd/KELVOR.INI"
cd "$work/cwd" || exit 1
if [ -n "$wav" ]; then
    export KELVOR_WAVEIN_FILE
    KELVOR_WAVEIN_FILE=$(realpath "$wav")
    export KELVOR_WAVEIN_LOOP=1
fi
HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$kelvor" >"$work/kelvor.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --name '^Kelvor$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "kelvorshot: the main window did not open" >&2
    cat "$work/kelvor.log" >&2
    exit 1
fi
sleep "$seconds"
import -window "$window" -frame "$out" || exit 1
echo "kelvorshot: $out"
