# What the desktop tests of the kelvor program share (sourced, not run): a working folder of their own
# that goes at the end with the program if it still runs, the failure report, bounded waits, and a
# second of silence as the sound card ($silence).
kelvor=$(realpath "$1")

work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$work/kelvor.log" ] && sed 's/^/  kelvor: /' "$work/kelvor.log"
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# One second of silence at 11025 Hz, 16-bit mono: the sound card, played again and again.
silence="$work/silence.wav"
{
    printf 'RIFF\x24\x56\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x11\x2b\x00\x00\x22\x56\x00\x00\x02\x00\x10\x00'
    printf 'data\x00\x56\x00\x00'
    head -c 22016 /dev/zero
} >"$silence"
