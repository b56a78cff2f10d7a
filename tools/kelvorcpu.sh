#!/usr/bin/env bash
# kelvorcpu: the CPU time the whole kelvor program takes while it records at 48000 Hz stereo and
# decodes RTTY, fed by a WAV file at its real pace as its sound card, with its window shown. Prints
# the share of one core over the measured seconds (user and system time of every thread, from
# /proc/PID/stat). Run it on an X server with a window manager, for instance:
#
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorcpu.sh build/receiver/app/kelvor \
#       ../shared/recordings/rtty/dwd_rtty_50bd_450hz_8k.wav 2000 60
#
# Arguments: the program, the recording, the RTTY centre in Hz, the seconds to measure (60). The
# first 5 seconds (start-up) are not counted.
set -u
kelvor=$(realpath "$1")
wav=$(realpath "$2")
centre=${3:-1700}
seconds=${4:-60}

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/config" "$work/cwd"
bin=$(awk -v hz="$centre" 'BEGIN { printf "%d", hz * 2048 / 11025 + 0.5 }')
printf '[RTTY]\nCentreBin=%s\nNomSamplingFreqK=48\nSamplingFreq=48000\nSamplingFreq48=48000\nSoundCardChannel=1\n' \
    "$bin" >"$work/cwd/KELVOR.INI"
cd "$work/cwd" || exit 1
HOME="$work/home" XDG_CONFIG_HOME="$work/config" KELVOR_WAVEIN_FILE="$wav" KELVOR_WAVEIN_LOOP=1 \
    "$kelvor" >"$work/kelvor.log" 2>&1 &
pid=$!

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 5
kill -0 "$pid" 2>/dev/null || { cat "$work/kelvor.log"; exit 1; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks)
end=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$start" -v b="$end" \
    'BEGIN { printf "kelvorcpu: %.2f s of CPU in %.1f s: %.2f %% of one core\n", t / hz, b - a, 100 * t / hz / (b - a) }'
# Closed as the desktop closes windows, so that the raw log is complete: what was decoded.
window=$(xdotool search --onlyvisible --name '^Kelvor$' 2>/dev/null | head -n 1)
if [ -n "$window" ]; then
    xdotool windowactivate "$window" 2>/dev/null
    sleep 0.3
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
fi
chars=$(find "$work/cwd/Raw_Logs" -type f -exec cat {} + 2>/dev/null | wc -c)
echo "kelvorcpu: $chars characters decoded into the raw log"
