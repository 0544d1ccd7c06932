#!/usr/bin/env bash
# Installs what is missing, builds the program for /usr in build/package and makes
# its Debian package there with CPack; prints the package's path.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
BUILD_DIR="$ROOT_DIR/build/package"
configure_and_build package

cd "$BUILD_DIR"
cpack -G DEB
deb=$(ls -t "$BUILD_DIR"/tonivel_*.deb | head -n 1)
echo
echo "Pacote: $deb"
echo "Instale com: apt-get install $deb"
