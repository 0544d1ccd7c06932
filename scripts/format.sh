#!/usr/bin/env bash
# Formats every C and C++ source and header of the project in place with .clang-format;
# scripts/test.sh checks that nothing has drifted from it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${FORMAT_PACKAGES[@]}"
mapfile -t files < <(source_files)
clang-format -i "${files[@]}"
