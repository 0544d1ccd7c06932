#!/usr/bin/env bash
# Builds the MIDI reader's fuzzer with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs it for SECONDS (600 by default).
# Its corpus starts from fuzz/corpus, the inputs kept in fuzz/regressions and the
# thirty generated recordings; what it learns stays in build/fuzz/corpus.
# Any input that makes the reader fail is written to build/fuzz/artifacts/ and the
# script ends with an error: keep it in fuzz/regressions/ once the reader is fixed.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SECONDS_TO_RUN=${1:-600}
BUILD_DIR=$ROOT_DIR/build/fuzz
case "$SECONDS_TO_RUN" in
    '' | *[!0-9]*) echo "Uso: scripts/fuzz.sh [SEGUNDOS]" >&2; exit 2 ;;
esac

install_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
configure_and_build fuzz >/dev/null

CORPUS="$BUILD_DIR/corpus"
ARTIFACTS="$BUILD_DIR/artifacts"
mkdir -p "$CORPUS" "$ARTIFACTS"
cp "$BUILD_DIR"/bin/*.MID "$CORPUS"/

cd "$BUILD_DIR"
export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
./bin/tonivel_midi_fuzzer -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=2048 -dict="$ROOT_DIR/fuzz/midi.dict" -artifact_prefix="$ARTIFACTS/" \
    "$CORPUS" "$ROOT_DIR/fuzz/corpus" "$ROOT_DIR/fuzz/regressions"
