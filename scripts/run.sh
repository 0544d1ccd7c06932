#!/usr/bin/env bash
# Installs what is missing, builds the program and opens it in the folder that
# holds it and its recordings.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}"
BUILD_DIR="$ROOT_DIR/build/release"
configure_and_build release

if [ -x "$BUILD_DIR/bin/tonivel" ]; then
    cd "$BUILD_DIR/bin"
    exec ./tonivel
fi
echo "Compilado em $BUILD_DIR."
