#!/usr/bin/env bash
# Takes docs/screenshot-practice.png: a wrong answer in the ear-training practice (ii
# taken for IV in Ré Maior), with the result line, the two compare buttons and the
# answer marked in the main window's chord row, on a virtual X server with a private
# sound server. The picture is taken by the test build's practice_screenshot, which
# drives both windows with real clicks. Then docs/screenshot-laptop.png: the whole of a
# 1366x768 screen with the staff and the practice opened, the answer marked.
#
#   scripts/screenshot-practice.sh      (builds practice_screenshot in build/test first)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${1:-}" != "--inside" ]; then
    install_packages "${BUILD_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}"
    (cd "$ROOT_DIR" && cmake --preset test >/dev/null &&
        cmake --build build/test --target practice_screenshot -j "$JOBS")
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$0" --inside
    exec xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" "$0" --inside --whole-screen
fi
shift

export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
source "$ROOT_DIR/scripts/pulse-null-sink.sh"
pulse_null_sink_unless_given
trap 'pulse_null_sink_release; rm -rf "$XDG_RUNTIME_DIR"' EXIT

# A tool of the sanitized test build: no leak report at its exit.
output="$ROOT_DIR/docs/screenshot-practice.png"
[ "${1:-}" = --whole-screen ] && output="$ROOT_DIR/docs/screenshot-laptop.png"
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb "$ROOT_DIR/build/test/tests/bin/practice_screenshot" \
    "$@" "$output"
