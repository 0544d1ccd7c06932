#!/usr/bin/env bash
# Builds the benchmark in Release (build/bench), starts a private sound server with a
# null sink and measures the media player on its real audio path beside the
# command-line renderer. Arguments go to the benchmark (--runs N, --full-plays N).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
BUILD_DIR="$ROOT_DIR/build/bench"
configure_and_build bench

source "$ROOT_DIR/scripts/pulse-null-sink.sh"
pulse_null_sink_start
trap pulse_null_sink_stop EXIT

cd "$BUILD_DIR/bin"
QT_QPA_PLATFORM=offscreen ./tonivel_bench "$@"
