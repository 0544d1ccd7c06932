#!/usr/bin/env bash
# Runs a test program on an X server (Xvfb) of the given screen size with a window
# manager (openbox), which frames, places and activates the windows as on a desktop.
#
#   with-window-manager.sh WIDTHxHEIGHT PROGRAM [ARGS...]
set -euo pipefail
screen=$1
shift
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 ${screen}x24 -dpi 96" bash -c '
    openbox --sm-disable &
    manager=$!
    # The manager owns the screen once its check window is on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    "$@"
    status=$?
    kill $manager
    exit $status' bash "$@"
