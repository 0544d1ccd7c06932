#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (warnings as errors,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs the whole suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
BUILD_DIR="$ROOT_DIR/build/test"
configure_and_build "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DTONIVEL_WERROR=ON -DTONIVEL_SANITIZE=ON

cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS"
