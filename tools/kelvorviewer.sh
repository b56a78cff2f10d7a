#!/usr/bin/env bash
# kelvorviewer: runs the kelvor program in a fresh working folder whose message store holds the files
# given, chooses one file in the message tree as a user does (a click on the tree's first line, then
# the Down key) and shoots the main window with the viewer showing it. Run it on an X server with a
# window manager, for instance the one with_desktop.sh starts:
#
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorviewer.sh build/receiver/app/kelvor \
#       /tmp/viewer-text.png 1
#
# PROGRAM PICTURE LINE [FILE...]: the files are copied into Messages/ under their own names (which must
# be store names such as YYMMDD-hhmmss.PNG); without files the store holds a sample: a NAVTEX warning
# 261201-101500-EA42.TXT (line 1) and a weather chart 261201-120000.PNG (line 2, drawn with
# ImageMagick). LINE is the line of the tree to choose, counted from the first day's line (0)
# downwards, each day's files listed below it.
set -u
kelvor=$(realpath "$1")
out=$(realpath -m "$2")
line=$3
shift 3

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/config" "$work/cwd/Messages"
printf '[RTTY]\n' >"$work/cwd/KELVOR.INI"
for f in "$@"; do
    cp "$f" "$work/cwd/Messages/" || exit 1
done
if [ $# -eq 0 ]; then
    printf 'ZCZC EA42\r\nNAVAREA I 0421/26\r\nNORTH SEA. GERMAN BIGHT.\r\n1. DRIFTING CONTAINER REPORTED 011015 UTC\r\n   IN POSITION 54-12.4N 007-31.9E.\r\n2. VESSELS IN THE VICINITY REQUESTED TO KEEP A SHARP LOOKOUT\r\n   AND REPORT TO MRCC BREMEN.\r\n3. CANCEL THIS MESSAGE 021100 UTC DEC 26.\r\nNNNN\r\n' \
        >"$work/cwd/Messages/261201-101500-EA42.TXT"
    # A surface analysis as a fax receives it: the phasing bar, a grid, isobars, a title.
    font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    draw=(-stroke '#A0A0A0' -strokewidth 1)
    for x in $(seq 100 150 1800); do draw+=(-draw "line $x,80 $x,1100"); done
    for y in $(seq 80 150 1100); do draw+=(-draw "line 24,$y 1810,$y"); done
    draw+=(-stroke black -strokewidth 3 -fill none)
    for r in 60 120 180 240 300 360 420; do
        draw+=(-draw "ellipse 1100,600 $r,$((r * 7 / 10)) 0,360")
        [ $r -le 240 ] && draw+=(-draw "ellipse 1550,300 $((r / 2)),$((r / 3)) 0,360")
    done
    draw+=(-draw "path 'M 300,1100 C 420,900 520,760 560,600 S 700,330 820,200'")
    convert -size 1810x1100 xc:white -fill '#404040' -draw 'rectangle 0,0 24,1100' "${draw[@]}" \
        -stroke none -fill black -font "$font" -pointsize 48 -annotate +1082+622 L -annotate +1536+318 H \
        -pointsize 26 -annotate +60+50 'DDH  SURFACE ANALYSIS  011200 UTC  NORTH ATLANTIC  PRESSURE HPA' \
        -type Grayscale "$work/cwd/Messages/261201-120000.PNG" || exit 1
fi
# The sound card: a second of silence, played again and again.
python3 -c 'import sys, wave
w = wave.open(sys.argv[1], "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(11025)
w.writeframes(bytes(22050)); w.close()' "$work/silence.wav" || exit 1
export KELVOR_WAVEIN_FILE="$work/silence.wav" KELVOR_WAVEIN_LOOP=1
cd "$work/cwd" || exit 1
HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$kelvor" >"$work/kelvor.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --name '^Kelvor$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "kelvorviewer: the main window did not open" >&2
    cat "$work/kelvor.log" >&2
    exit 1
fi
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null
# The tree's first line: the tree lies at the left below the receive pane (menu bar, tool panel,
# spectrum, scale and receive pane above it).
xdotool mousemove --window "$window" 60 "${KELVOR_TREE_TOP:-300}" click 1
sleep 0.3
for _ in $(seq 1 "$line"); do
    xdotool key --window "$window" Down
    sleep 0.1
done
# KELVOR_ZOOM_OUT=N: the picture's scale N steps smaller with the M- button of the tool panel.
for _ in $(seq 1 "${KELVOR_ZOOM_OUT:-0}"); do
    xdotool mousemove --window "$window" 501 34 click 1
    sleep 0.3
done
# Away from the panes, so no hint covers them.
xdotool mousemove --window "$window" 700 10
sleep 1.5
import -window "$window" -frame "$out" || exit 1
echo "kelvorviewer: $out"

xdotool windowactivate "$window" 2>/dev/null
sleep 0.3
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
