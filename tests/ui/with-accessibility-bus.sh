#!/usr/bin/env bash
# Runs a test program as a screen reader's user runs the program: on an X server
# (Xvfb), with a session bus and the accessibility bus of at-spi2-core started on it, so
# that Qt's accessibility bridge is active and every accessibility event goes through it.
#
#   with-accessibility-bus.sh PROGRAM [ARGS...]
set -euo pipefail
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec dbus-run-session -- bash -c '
    # The accessibility bus starts on its first call.
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
    exec xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" "$@"' bash "$@"
