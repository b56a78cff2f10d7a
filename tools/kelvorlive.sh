#!/usr/bin/env bash
# kelvorlive: runs the kelvor program as a desktop user does, with a WAV file fed at its real pace as
# its sound card (played again at its end), in a fresh working folder of its own, and either shoots
# its main window or measures its CPU use. Run it on an X server with a window manager, for instance
# the one with_desktop.sh starts:
#
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh shot build/receiver/app/kelvor \
#       shot.png ../shared/recordings/rtty/dwd_rtty_50bd_450hz_8k.wav 2000 20
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh cpu build/receiver/app/kelvor \
#       ../shared/recordings/rtty/dwd_rtty_50bd_450hz_8k.wav 2000 60
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh view build/receiver/app/kelvor \
#       viewer.png 1
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh decode build/receiver/app/kelvor \
#       decode.png /tmp/rtty.wav 1700 60
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh setup build/receiver/app/kelvor setup
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh keys build/receiver/app/kelvor \
#       altbar.png shift+alt alt
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh refused build/receiver/app/kelvor \
#       refused.png /tmp/empty.wav
#   tests/platform/gui/desktop/with_desktop.sh tools/kelvorlive.sh readonly build/receiver/app/kelvor \
#       readonly.png /tmp/rtty-messages.wav
#
# shot PROGRAM PICTURE [WAV [CENTRE_HZ [SECONDS]]]: after SECONDS (10) of decoding, the window with
#   its frame as the window system shows it, into PICTURE (PNG).
# decode PROGRAM PICTURE WAV [CENTRE_HZ [SECONDS]]: the sound card plays silence; the file WAV is
#   chosen with Decode From File (its hot key Ctrl+Alt+G and the file dialog, as a user does) and
#   decoded at its pace; after SECONDS (20) the window is shot as with shot.
# view PROGRAM PICTURE LINE [FILE...]: the message store (Messages/) holds the files given, under their
#   own store names (YYMMDD-hhmmss.PNG …), or without files a sample: a NAVTEX warning
#   261201-101500-EA42.TXT (line 1) and a weather chart 261201-120000.PNG (line 2, drawn with
#   ImageMagick); the message tree's line LINE (0: the first day, each day's files below it) is chosen
#   as a user does (a click on that line) and the window shot with the viewer
#   showing that file, into PICTURE. KELVOR_ZOOM_OUT=N first steps a picture's scale N times smaller
#   with the M- button. The sound card is a second of silence, played again and again.
# cpu PROGRAM WAV [CENTRE_HZ [SECONDS]]: the program records at 48000 Hz stereo (the left channel)
#   and decodes RTTY; after 5 seconds of start-up, the user and system time of all its threads over
#   SECONDS (60) seconds as a share of one core (from /proc/PID/stat), then the characters decoded.
# faxshot PROGRAM PICTURE WAV [SPEED [SECONDS [ZOOM]]]: in fax mode (centre 1900 Hz), the WAV fed
#   SPEED (8) times faster than its pace; after SECONDS (15) the fax window's M- is clicked ZOOM (0)
#   times, then the fax window goes into PICTURE and the whole screen into PICTURE with "-screen"
#   before its extension; then the main window, with the first picture of the tree chosen as in view
#   (KELVOR_ZOOM_OUT too), into PICTURE with "-viewer"; the pictures saved in Messages are listed.
# setup PROGRAM PREFIX: the Setup menu is clicked as a user does, and the setup dialog is shot with
#   each of its seven pages (the next one with Ctrl+Tab) into PREFIX-1.png … PREFIX-7.png; the font
#   dialog of "RX window font" into PREFIX-font.png; then Help / About into PREFIX-about.png. The
#   sound card is a second of silence, played again and again.
# tab PROGRAM PREFIX [WAV]: Tab is pressed as a user presses it, KELVOR_TABS (8) times, in the main
#   window from the message tree's first line on (PREFIX-main.png), on each page of the setup dialog (PREFIX-setup-1.png …) and, with a fax
#   recording WAV (fed 8 times faster; the receiver in fax mode), in the fax window (PREFIX-fax.png);
#   each picture is a sheet of the window before the first Tab and after each one, to see where the
#   focus shows.
# refused PROGRAM PICTURE FILE: FILE is chosen with Decode From File as in decode; the box that refuses
#   it is shot with the main window behind it (the screen) into PICTURE.
# readonly PROGRAM PICTURE WAV: the message folder may not be written (the program runs as an ordinary
#   user when this script runs as the superuser); WAV (RTTY with messages) plays at four times its pace;
#   once the first message could not be stored and its box has shown for 15 more seconds of decoding,
#   the screen is shot into PICTURE.
# windows PROGRAM PREFIX: the settings hold a layout saved on a 1280 x 1024 screen (the window that
#   large, the receive pane enlarged to 700 pixels) and fax mode; a NAVTEX message is in the store. Once
#   started, the screen goes into PREFIX-layout.png; then the fax window is closed with its close box
#   (Alt+F4 on it, as the window manager's box asks) and the screen goes into PREFIX-faxclosed.png. The
#   sound card is a second of silence, played again and again.
# menus PROGRAM PREFIX: each menu of the bar is opened as a user opens it (File with a click, whose
#   Alt+F is a hot key; the others with Alt and their underlined letter), and the screen goes into PREFIX-file.png,
#   PREFIX-mode.png, PREFIX-speed.png, PREFIX-shift.png and PREFIX-help.png. The sound card is a second
#   of silence, played again and again.
# keys PROGRAM PICTURE KEY...: each KEY (an xdotool key name or chord, "shift+alt", "alt") is pressed
#   and let go in the main window in turn, as a user types them, and the screen goes into PICTURE: with
#   "shift+alt alt", the menu bar entered by the tap of Alt after the chord. The sound card is a second
#   of silence, played again and again.
# CENTRE_HZ is the RTTY tuning's centre (1700 without it). The window is closed as the desktop
# closes windows (Alt+F4) at the end, so the program ends in order.
set -u
mode=$1
kelvor=$(realpath "$2")
speed=1
if [ "$mode" = "shot" ] || [ "$mode" = "decode" ]; then
    out=$(realpath -m "$3")
    wav=${4:-}
    centre=${5:-1700}
    seconds=${6:-10}
    [ "$mode" = "decode" ] && seconds=${6:-20}
elif [ "$mode" = "faxshot" ]; then
    out=$(realpath -m "$3")
    wav=$4
    speed=${5:-8}
    seconds=${6:-15}
    zoom=${7:-0}
    centre=1900
elif [ "$mode" = "view" ]; then
    out=$(realpath -m "$3")
    line=$4
    shift 4
    wav=""
    centre=1700
elif [ "$mode" = "setup" ] || [ "$mode" = "menus" ]; then
    out=$(realpath -m "$3")
    wav=""
    centre=1700
elif [ "$mode" = "keys" ]; then
    out=$(realpath -m "$3")
    shift 3
    wav=""
    centre=1700
elif [ "$mode" = "refused" ]; then
    out=$(realpath -m "$3")
    wav=$4
    centre=1700
elif [ "$mode" = "tab" ]; then
    out=$(realpath -m "$3")
    wav=${4:-}
    faxwav=$wav
    speed=8
    centre=1700
    [ -n "$wav" ] && centre=1900
elif [ "$mode" = "readonly" ]; then
    out=$(realpath -m "$3")
    wav=$4
    speed=4
    centre=1700
elif [ "$mode" = "windows" ]; then
    out=$(realpath -m "$3")
    wav=""
    centre=1900
else
    wav=$3
    centre=${4:-1700}
    seconds=${5:-60}
fi
# A WAV named relative to the folder the script was started in is that folder's: the program runs in a
# working folder of its own.
if [ -n "$wav" ]; then
    wav=$(realpath -m "$wav")
    [ "$mode" = "tab" ] && faxwav=$wav
fi

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The settings: the centre bin of the tuning (FFT bins of 11025/2048 Hz); for the measurement the
# 48000 Hz class in stereo.
mkdir -p "$work/home" "$work/config" "$work/cwd"
bin=$(awk -v hz="$centre" 'BEGIN { printf "%d", hz * 2048 / 11025 + 0.5 }')
{
    printf '[RTTY]\nCentreBin=%s\n' "$bin"
    [ "$mode" = "cpu" ] && printf 'NomSamplingFreqK=48\nSamplingFreq=48000\nSamplingFreq48=48000\nSoundCardChannel=1\n'
    { [ "$mode" = "faxshot" ] || [ "$mode" = "windows" ] || { [ "$mode" = "tab" ] && [ -n "$wav" ]; }; } &&
        printf 'Mode=20\nFaxShift=800\n'
    [ "$mode" = "windows" ] &&
        printf '[Layout]\nLeft=0\nTop=0\nWidth=1280\nHeight=1024\nSpectrumHeight=120\nRxHeight=700\nMHeight=100\nDHeight=60\n'
} >"$work/cwd/KELVOR.INI"
if [ "$mode" = "windows" ]; then
    mkdir -p "$work/cwd/Messages"
    printf 'ZCZC EA42\r\nNAVAREA I 0421/26\r\nNORTH SEA. GERMAN BIGHT.\r\nNNNN\r\n' \
        >"$work/cwd/Messages/261201-101500-EA42.TXT"
fi
if [ "$mode" = "view" ]; then
    mkdir -p "$work/cwd/Messages"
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
fi
if [ "$mode" = "view" ] || [ "$mode" = "decode" ] || [ "$mode" = "setup" ] || [ "$mode" = "refused" ] ||
    [ "$mode" = "windows" ] || [ "$mode" = "menus" ] || [ "$mode" = "keys" ] ||
    { [ "$mode" = "tab" ] && [ -z "$wav" ]; }; then
    [ "$mode" = "decode" ] || [ "$mode" = "refused" ] && decodewav=$(realpath "$wav")
    # The sound card: a second of silence, played again and again.
    wav="$work/silence.wav"
    python3 -c 'import sys, wave; w = wave.open(sys.argv[1], "wb"); w.setnchannels(1); w.setsampwidth(2)
w.setframerate(11025); w.writeframes(bytes(22050)); w.close()' "$wav" || exit 1
fi
cd "$work/cwd" || exit 1
if [ -n "$wav" ]; then
    export KELVOR_WAVEIN_FILE
    KELVOR_WAVEIN_FILE=$(realpath "$wav")
    export KELVOR_WAVEIN_LOOP=1
    export KELVOR_WAVEIN_SPEED=$speed
fi
run_as=()
if [ "$mode" = "readonly" ]; then
    mkdir -p "$work/cwd/Messages"
    chmod 555 "$work/cwd/Messages"
    if [ "$(id -u)" -eq 0 ]; then
        # The superuser writes any folder: the program runs as an ordinary user then.
        chmod 777 "$work" "$work/cwd" "$work/home" "$work/config"
        chmod 666 "$work/cwd/KELVOR.INI"
        mkdir -p "$work/runtime" && chown 65534:65534 "$work/runtime" && chmod 700 "$work/runtime"
        run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups env XDG_RUNTIME_DIR="$work/runtime")
    fi
fi
HOME="$work/home" XDG_CONFIG_HOME="$work/config" "${run_as[@]}" "$kelvor" >"$work/kelvor.log" 2>&1 &
pid=$!

# The first visible window titled $1, waited for at most $2 tenths of a second; empty if none.
find_window() {
    local found=""
    for _ in $(seq 1 "$2"); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

# The window $1 with its frame into the picture $2, as the screen shows it: taken from the screen, so that
# a box above the window (the "No sound input device" box, say) shows as it is. A shot of the window
# alone leaves what covers it undefined, and this server gives black there.
shoot() {
    local info extents left right top bottom x y w h
    info=$(xwininfo -id "$1") || return 1
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    x=$((x - left))
    y=$((y - top))
    w=$((w + left + right))
    h=$((h + top + bottom))
    [ "$x" -lt 0 ] && w=$((w + x)) && x=0
    [ "$y" -lt 0 ] && h=$((h + y)) && y=0
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
}

window=$(find_window '^Kelvor$' 150)
if [ -z "$window" ]; then
    echo "kelvorlive: the main window did not open" >&2
    cat "$work/kelvor.log" >&2
    exit 1
fi

if [ "$mode" = "decode" ] || [ "$mode" = "refused" ]; then
    sleep 2
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool key --clearmodifiers ctrl+alt+g
    if [ -z "$(find_window '^Select File$' 50)" ]; then
        echo "kelvorlive: the file dialog did not open" >&2
        exit 1
    fi
    sleep 0.5
    xdotool type --delay 5 "$decodewav"
    xdotool key Return
fi

# Opens the setup dialog as a user does (a click on "Setup" in the menu bar, right of File, Mode, Speed
# and Shift) and sets setup to its window.
open_setup() {
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove --window "$window" "${KELVOR_SETUP_X:-200}" 9 mousedown 1 sleep 0.2 mouseup 1
    setup=$(find_window '^Setup$' 50)
    if [ -z "$setup" ]; then
        echo "kelvorlive: the setup dialog did not open" >&2
        exit 1
    fi
}

# Chooses the message tree's line $1 as a user does (a click on that line), steps a picture's scale
# KELVOR_ZOOM_OUT times smaller with M-, and leaves the pointer off the panes.
pick_line() {
    xdotool windowactivate --sync "$window" 2>/dev/null
    # The tree's first line: the tree lies at the left below the receive pane (menu bar, tool panel,
    # spectrum, scale and receive pane above it); its lines are 16 pixels high.
    xdotool mousemove --window "$window" 80 $((${KELVOR_TREE_TOP:-300} + 16 * $1)) click 1
    sleep 0.3
    for _ in $(seq 1 "${KELVOR_ZOOM_OUT:-0}"); do
        xdotool mousemove --window "$window" 501 34 click 1
        sleep 0.3
    done
    # Away from the panes, so no hint covers them.
    xdotool mousemove --window "$window" 700 10
    sleep 1.5
}

if [ "$mode" = "shot" ] || [ "$mode" = "decode" ]; then
    sleep "$seconds"
    shoot "$window" "$out" || exit 1
    echo "kelvorlive: $out"
elif [ "$mode" = "faxshot" ]; then
    sleep "$seconds"
    fax=$(find_window '^FAX$' 10)
    if [ -z "$fax" ]; then
        echo "kelvorlive: the fax window did not open" >&2
        exit 1
    fi
    # M- sits at 304..334, 1..24 in the fax window's client area.
    for _ in $(seq 1 "$zoom"); do
        xdotool mousemove --window "$fax" 319 12 click 1
        sleep 0.3
    done
    # The pointer off the windows, so that no hint covers them.
    xdotool mousemove 1020 760
    sleep 0.8
    shoot "$fax" "$out" || exit 1
    import -window root "${out%.*}-screen.${out##*.}" || exit 1
    # The fax window out of the way (it stays above its main window), then the received picture
    # chosen in the main window's tree (the day's first file) and shown by the viewer.
    xdotool windowminimize --sync "$fax" 2>/dev/null
    pick_line 1
    shoot "$window" "${out%.*}-viewer.${out##*.}" || exit 1
    echo "kelvorlive: $out ${out%.*}-screen.${out##*.} ${out%.*}-viewer.${out##*.}"
    ls "$work/cwd/Messages" 2>/dev/null | sed 's/^/kelvorlive: saved /'
elif [ "$mode" = "refused" ] || [ "$mode" = "readonly" ]; then
    box=$(find_window '^(File Error|Error)$' 1200)
    if [ -z "$box" ]; then
        echo "kelvorlive: no box opened" >&2
        cat "$work/kelvor.log" >&2
        exit 1
    fi
    [ "$mode" = "readonly" ] && sleep 15
    xdotool mousemove 1020 760
    sleep 0.8
    import -window root "$out" || exit 1
    echo "kelvorlive: $out"
    xdotool key --window "$box" Return
    sleep 0.5
elif [ "$mode" = "windows" ]; then
    fax=$(find_window '^FAX$' 100)
    if [ -z "$fax" ]; then
        echo "kelvorlive: the fax window did not open" >&2
        exit 1
    fi
    sleep 3
    xdotool mousemove 1020 760
    import -window root "$out-layout.png" || exit 1
    xdotool windowactivate --sync "$fax" 2>/dev/null
    xdotool key --clearmodifiers alt+F4
    sleep 2
    import -window root "$out-faxclosed.png" || exit 1
    echo "kelvorlive: $out-layout.png $out-faxclosed.png"
elif [ "$mode" = "view" ]; then
    sleep 1
    pick_line "$line"
    shoot "$window" "$out" || exit 1
    echo "kelvorlive: $out"
elif [ "$mode" = "tab" ]; then
    # Shoots window $1 before the first Tab and after each, into one sheet $2.
    tab_sheet() {
        local shots=()
        xdotool windowactivate --sync "$1" 2>/dev/null
        xdotool mousemove 1020 760
        local i
        for i in $(seq 0 "${KELVOR_TABS:-8}"); do
            [ "$i" -gt 0 ] && xdotool key --clearmodifiers Tab
            sleep 0.5
            import -window "$1" "$work/tab-$i.png" || exit 1
            shots+=("$work/tab-$i.png")
        done
        montage "${shots[@]}" -tile 3x -geometry +4+4 -background '#808080' "$2" || exit 1
        echo "kelvorlive: $2"
    }
    sleep 2
    if [ -n "$faxwav" ]; then
        fax=$(find_window '^FAX$' 300)
        if [ -z "$fax" ]; then
            echo "kelvorlive: the fax window did not open" >&2
            exit 1
        fi
        tab_sheet "$fax" "$out-fax.png"
    fi
    # The receive pane keeps Tab (it wants tabs): the sheet starts from the message tree's first line,
    # chosen by a click as a user does.
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove --window "$window" 80 "${KELVOR_TREE_TOP:-300}" click 1
    tab_sheet "$window" "$out-main.png"
    open_setup
    # Each page chosen by a click on its tab (which gives the tabs the focus), then Tab as on the others.
    page=0
    for x in 36 85 122 188 260 300 338; do
        page=$((page + 1))
        xdotool mousemove --window "$setup" "$x" 15 click 1
        tab_sheet "$setup" "$out-setup-$page.png"
    done
    xdotool key --clearmodifiers Escape
    sleep 0.5
elif [ "$mode" = "setup" ]; then
    sleep 1
    open_setup
    xdotool mousemove 1020 760
    for page in 1 2 3 4 5 6 7; do
        sleep 0.8
        shoot "$setup" "$out-$page.png" || exit 1
        echo "kelvorlive: $out-$page.png"
        xdotool windowactivate --sync "$setup" 2>/dev/null
        xdotool key --clearmodifiers ctrl+Tab
    done
    # Page 4 again, and its first "Set": the font dialog with its colours.
    for _ in 1 2 3; do
        xdotool key --clearmodifiers ctrl+Tab
        sleep 0.2
    done
    xdotool mousemove --window "$setup" 226 "${KELVOR_FONT_SET_Y:-45}" click 1
    font=$(find_window 'Font' 50)
    if [ -n "$font" ]; then
        sleep 0.8
        shoot "$font" "$out-font.png" && echo "kelvorlive: $out-font.png"
        xdotool key --window "$font" Escape 2>/dev/null
        sleep 0.5
    fi
    xdotool windowactivate --sync "$setup" 2>/dev/null
    xdotool key --clearmodifiers Escape
    xdotool mousemove --window "$setup" 450 370 click 1
    sleep 0.5
    # Help, then its last item: About.
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove --window "$window" "${KELVOR_HELP_X:-245}" 9 click 1
    sleep 0.5
    xdotool key Up Return
    about=$(find_window '^About Kelvor$' 50)
    if [ -z "$about" ]; then
        echo "kelvorlive: the about box did not open" >&2
        exit 1
    fi
    xdotool mousemove 1020 760
    sleep 0.8
    shoot "$about" "$out-about.png" || exit 1
    echo "kelvorlive: $out-about.png"
    xdotool key --window "$about" Return
    sleep 0.3
elif [ "$mode" = "menus" ]; then
    sleep 1
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove 1020 760
    for menu in file: mode:alt+m speed:alt+p shift:alt+i help:alt+h; do
        name=${menu%%:*} key=${menu#*:}
        if [ -n "$key" ]; then
            xdotool key --clearmodifiers "$key"
        else
            xdotool mousemove --window "$window" 18 9 click 1 mousemove 1020 760
        fi
        sleep 0.8
        import -window root "$out-$name.png" || exit 1
        echo "kelvorlive: $out-$name.png"
        xdotool key --clearmodifiers Escape Escape
        sleep 0.3
    done
elif [ "$mode" = "keys" ]; then
    sleep 1
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove 1020 760
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.3
    done
    sleep 0.7
    import -window root "$out" || exit 1
    echo "kelvorlive: $out"
    xdotool key --clearmodifiers Escape Escape
    sleep 0.3
else
    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    sleep 5
    hz=$(getconf CLK_TCK)
    t0=$(ticks)
    start=$(date +%s.%N)
    sleep "$seconds"
    t1=$(ticks)
    end=$(date +%s.%N)
    awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$start" -v b="$end" \
        'BEGIN { printf "kelvorlive: %.2f s of CPU in %.1f s: %.2f %% of one core\n", t / hz, b - a, 100 * t / hz / (b - a) }'
fi

xdotool windowactivate "$window" 2>/dev/null
sleep 0.3
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ "$mode" = "cpu" ]; then
    chars=$(find "$work/cwd/Raw_Logs" -type f -exec cat {} + 2>/dev/null | wc -c)
    echo "kelvorlive: $chars characters decoded into the raw log"
fi
