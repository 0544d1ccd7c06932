#!/usr/bin/env bash
# The Windows build under Wine beside the Linux build, measured the same way from the
# outside, runs taken in turn on one virtual X server and one private null sink: the
# program's start to its window shown, and Play (the space bar on the Play button,
# after a key is chosen) to the first sound at the sink's monitor. Medians of RUNS
# (5 by default); the first Wine run, which also starts Wine's own server, is given
# apart. Builds the Linux release (build/release) and uses the Windows build that
# scripts/windows.sh made (build/windows/Tonivel-VERSION).
#   bench/bench_windows.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

runs=${1:-5}
install_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
configure_and_build release >/dev/null
VERSION=$(sed -n 's/^project(tonivel VERSION \([0-9.]*\).*/\1/p' "$ROOT_DIR/CMakeLists.txt")
windows_dir=$ROOT_DIR/build/windows/Tonivel-$VERSION
linux_dir=$ROOT_DIR/build/release/bin
if [ ! -x "$windows_dir/tonivel.exe" ]; then
    echo "Falta a versão do Windows em $windows_dir: rode scripts/windows.sh." >&2
    exit 1
fi

work=$(mktemp -d /tmp/tonivel-bench-windows.XXXXXX)
xvfb_pid=
cleanup() {
    set +e
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    pulse_null_sink_stop 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR"
source "$ROOT_DIR/scripts/pulse-null-sink.sh"
pulse_null_sink_start
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1366x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display_number <&"$display_fd"
export DISPLAY=:$display_number
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot --init >/dev/null 2>&1
wineserver -w

now_ms() { date +%s%3N; }

# one_run KIND: starts the program, waits for its window, chooses Sol Maior, presses
# Play with the monitor recording; prints "START_MS PLAY_MS".
one_run() {
    local kind=$1 started shown window pid
    started=$(now_ms)
    if [ "$kind" = linux ]; then
        (cd "$linux_dir" && exec ./tonivel >/dev/null 2>&1) &
    else
        (cd "$windows_dir" && exec wine tonivel.exe >/dev/null 2>&1) &
    fi
    pid=$!
    window=
    until [ -n "$window" ]; do
        window=$(xdotool search --onlyvisible --name "^Tonivel - Vers" 2>/dev/null | head -n 1) || true
        [ $(($(now_ms) - started)) -gt 60000 ] && break
        [ -n "$window" ] || sleep 0.02
    done
    shown=$(now_ms)
    sleep 2
    xdotool mousemove --window "$window" 150 110 click 1
    sleep 0.5
    xdotool key --delay 250 Tab
    xdotool type --delay 150 "Sol"
    xdotool key --delay 250 Return Tab
    sleep 1.5
    # The monitor's recording runs before the press; once its samples flow, the moment
    # of the press is placed among them by the bytes written so far (a sample frame is
    # 4 bytes at 44.1 kHz), and the first loud sample after it is the first sound.
    parec -d tonivel_null.monitor --format=s16le --rate=44100 --channels=2 --raw \
        --latency-msec=5 >"$work/monitor.raw" 2>/dev/null &
    local parec_pid=$!
    for _ in $(seq 250); do [ -s "$work/monitor.raw" ] && break; sleep 0.02; done
    sleep 0.5
    local bytes_at_press
    bytes_at_press=$(stat -c %s "$work/monitor.raw")
    xdotool key space
    sleep 4
    kill "$parec_pid" 2>/dev/null
    wait "$parec_pid" 2>/dev/null || true
    local play
    play=$(python3 - "$work/monitor.raw" "$bytes_at_press" <<'EOF'
import array, sys
data = open(sys.argv[1], "rb").read()
press = int(sys.argv[2]) // 4
samples = array.array("h", data[: len(data) // 4 * 4])
first = next((i // 2 for i in range(2 * press, len(samples)) if abs(samples[i]) > 300), None)
print(-1 if first is None else (first - press) * 1000 // 44100)
EOF
    )
    if [ "$kind" = linux ]; then kill "$pid" 2>/dev/null; else wineserver -k 2>/dev/null; fi
    wait "$pid" 2>/dev/null || true
    sleep 1
    echo "$((shown - started)) $play"
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

: >"$work/linux.txt"
: >"$work/windows.txt"
# The first Wine run starts Wine's own server too: given apart, as a first start.
first_wine=
for i in $(seq 0 "$runs"); do
    for kind in linux windows; do
        [ "$i" -eq 0 ] && [ "$kind" = linux ] && continue
        result=$(one_run "$kind")
        if [ "$i" -eq 0 ]; then first_wine=$result; else echo "$result" >>"$work/$kind.txt"; fi
    done
done

echo "Tonivel $VERSION: Linux build and Windows build under Wine $(wine --version 2>/dev/null), medians of $runs runs taken in turn (ms)"
printf '%-34s %10s %22s\n' "" "Linux" "Windows (Wine)"
printf '%-34s %10s %22s\n' "start -> window shown" \
    "$(cut -d' ' -f1 "$work/linux.txt" | median)" "$(cut -d' ' -f1 "$work/windows.txt" | median)"
printf '%-34s %10s %22s\n' "Play -> first sound at the monitor" \
    "$(cut -d' ' -f2 "$work/linux.txt" | median)" "$(cut -d' ' -f2 "$work/windows.txt" | median)"
echo "first Wine start, Wine's server starting too: window $(echo "$first_wine" | cut -d' ' -f1) ms, Play $(echo "$first_wine" | cut -d' ' -f2) ms"
