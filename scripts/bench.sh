#!/usr/bin/env bash
# Builds the benchmark in Release (build/bench), starts a private sound server with a
# null sink and measures the media player on its real audio path beside the
# command-line renderer, its memory around the largest recording accepted, and, on
# PulseAudio and PipeWire side by side (each started privately by the benchmark), Play
# to the first sound at the sink's monitor and what a stopped or frozen server does, and
# the cut-offs in 60 s of recordings and 20 practice questions on two loaded cores;
# then, on a virtual X server, the program's start-up against a bare Qt window of the
# same size and kinds of widgets (and that bare window with the synthesizer library
# preloaded: what linking the library into the program would cost), taken in turn; the staff window
# and the handout; the ear-training practice, from a press to its sound and from an
# answer to its result painted; and what a bare stream, with nothing of ours in the
# way, gets from each sound server. Arguments go to the media player benchmark (--runs N,
# --full-plays N).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
BUILD_DIR="$ROOT_DIR/build/bench"
configure_and_build bench

source "$ROOT_DIR/scripts/pulse-null-sink.sh"
pulse_null_sink_start
XVFB_PID=""
cleanup() {
    pulse_null_sink_stop
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

cd "$BUILD_DIR/bin"
QT_QPA_PLATFORM=offscreen ./tonivel_bench "$@"
echo
# Cut-offs on two cores (the last two this machine has), loaded at twice their count by
# stress-ng, as on a busy student laptop; the sound servers and stress-ng run on them too.
LAST_CORE=$(($(nproc) - 1))
QT_QPA_PLATFORM=offscreen taskset -c "$((LAST_CORE > 0 ? LAST_CORE - 1 : 0)),$LAST_CORE" \
    ./tonivel_bench dropouts 4 60 20
echo
QT_QPA_PLATFORM=offscreen ./tonivel_practice_bench
echo
./tonivel_bench_exercises

echo
echo "The staff window and the handout (medians of fresh processes for the first show):"
QT_QPA_PLATFORM=offscreen ./tonivel_bench_staff

echo
./tonivel_bench_streams

echo
echo "Exec to window mapped on a virtual X server (medians of runs taken in turn):"
# Xvfb takes the first free display and says which on the descriptor given.
DISPLAY_FILE=$(mktemp)
exec {DISPLAY_FD}>"$DISPLAY_FILE"
Xvfb -displayfd "$DISPLAY_FD" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
exec {DISPLAY_FD}>&-
DISPLAY_NUMBER=""
for _ in $(seq 50); do
    DISPLAY_NUMBER=$(tr -d '[:space:]' <"$DISPLAY_FILE")
    [ -n "$DISPLAY_NUMBER" ] && break
    sleep 0.1
done
rm -f "$DISPLAY_FILE"
if [ -z "$DISPLAY_NUMBER" ]; then
    echo "O servidor X virtual não iniciou." >&2
    exit 1
fi
FLUIDSYNTH_LIBRARY=$(ldconfig -p | awk '/libfluidsynth\.so\.[0-9]+ .*x86-64/ {print $NF; exit}')
DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb ./tonivel_bench startup 20 \
    "$BUILD_DIR/bin/tonivel_bare_window" "$BUILD_DIR/bin/tonivel" \
    "$BUILD_DIR/bin/tonivel_bare_window|$FLUIDSYNTH_LIBRARY"
