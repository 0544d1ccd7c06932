#!/usr/bin/env bash
# Installs what is missing, checks the sources' format, builds the test configuration
# (warnings as errors, AddressSanitizer and UndefinedBehaviorSanitizer) and runs the
# whole suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
check_format
BUILD_DIR="$ROOT_DIR/build/test"
configure_and_build test

# A short run of the MIDI reader's fuzzer (its own clang build in build/fuzz).
"$ROOT_DIR/scripts/fuzz.sh" 30

# The tests through the real audio path play into private sound servers, which CTest
# starts and stops itself (tests/CMakeLists.txt).
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS"
