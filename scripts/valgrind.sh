#!/usr/bin/env bash
# Looks for leaks with valgrind in one short session of the program: start, a key
# chosen, Play, the window closed. Builds a debug build without sanitizers in
# build/valgrind, plays into a private sound server's null sink, and fails on any
# memory error or definite leak that tests/valgrind.supp does not name (it names
# only the libraries' own, each with its reason).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${VALGRIND_PACKAGES[@]}"
BUILD_DIR="$ROOT_DIR/build/valgrind"
configure_and_build valgrind

source "$ROOT_DIR/scripts/pulse-null-sink.sh"
pulse_null_sink_start
trap pulse_null_sink_stop EXIT

cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen valgrind \
    --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \
    --num-callers=30 --error-exitcode=1 \
    --suppressions="$ROOT_DIR/tests/valgrind.supp" \
    "$BUILD_DIR/tests/bin/session_tests"
