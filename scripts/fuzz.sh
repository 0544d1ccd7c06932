#!/usr/bin/env bash
# Builds the readers' fuzzers with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs one for SECONDS (600 by default):
# the MIDI reader's, or with "exercise" the exercise file reader's.
# The MIDI corpus starts from fuzz/corpus, the inputs kept in fuzz/regressions and the
# thirty generated recordings; the exercises' from fuzz/exercise_corpus and
# fuzz/exercise_regressions. What it learns stays in build/fuzz/corpus (or
# build/fuzz/exercise_corpus). Any input that makes a reader fail is written to
# build/fuzz/artifacts/ and the script ends with an error: keep it in the regressions
# folder once the reader is fixed.
# Usage: scripts/fuzz.sh [SECONDS] [midi|exercise]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SECONDS_TO_RUN=${1:-600}
TARGET=${2:-midi}
BUILD_DIR=$ROOT_DIR/build/fuzz
case "$SECONDS_TO_RUN" in
    '' | *[!0-9]*) echo "Uso: scripts/fuzz.sh [SEGUNDOS] [midi|exercise]" >&2; exit 2 ;;
esac
case "$TARGET" in
    midi | exercise) ;;
    *) echo "Uso: scripts/fuzz.sh [SEGUNDOS] [midi|exercise]" >&2; exit 2 ;;
esac

install_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
configure_and_build fuzz >/dev/null

ARTIFACTS="$BUILD_DIR/artifacts"
mkdir -p "$ARTIFACTS"
export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$BUILD_DIR"

if [ "$TARGET" = exercise ]; then
    CORPUS="$BUILD_DIR/exercise_corpus"
    mkdir -p "$CORPUS"
    exec ./bin/tonivel_exercise_fuzzer -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -max_len=4096 -dict="$ROOT_DIR/fuzz/exercise.dict" \
        -artifact_prefix="$ARTIFACTS/" \
        "$CORPUS" "$ROOT_DIR/fuzz/exercise_corpus" "$ROOT_DIR/fuzz/exercise_regressions"
fi

CORPUS="$BUILD_DIR/corpus"
mkdir -p "$CORPUS"
cp "$BUILD_DIR"/bin/*.MID "$CORPUS"/
./bin/tonivel_midi_fuzzer -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=2048 -dict="$ROOT_DIR/fuzz/midi.dict" -artifact_prefix="$ARTIFACTS/" \
    "$CORPUS" "$ROOT_DIR/fuzz/corpus" "$ROOT_DIR/fuzz/regressions"
