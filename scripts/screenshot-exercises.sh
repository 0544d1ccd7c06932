#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Projeto Tonivel
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/screenshot-exercises.png, the exercises' window with a teacher's exercise in
# Dó Maior written by keys with two faults, corrected and marked, and
# docs/exercise-page.png, the top of the PDF it writes for the teacher. The pictures are
# taken by the test build's exercise_screenshot, which drives the windows with real keys
# (offscreen, with an engine that renders nothing).
#
#   scripts/screenshot-exercises.sh     (builds exercise_screenshot in build/test first)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}"
(cd "$ROOT_DIR" && cmake --preset test >/dev/null &&
    cmake --build build/test --target exercise_screenshot -j "$JOBS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A tool of the sanitized test build: no leak report at its exit.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
    "$ROOT_DIR/build/test/tests/bin/exercise_screenshot" \
    "$ROOT_DIR/docs/screenshot-exercises.png" "$work/page.pdf"
# The page's top, where the exercise and its faults are, at about a screen's size.
pdftoppm -r 90 -png -f 1 -l 1 -singlefile "$work/page.pdf" "$work/page"
convert "$work/page.png" -crop 744x420+0+0 +repage "$ROOT_DIR/docs/exercise-page.png"
echo "Salvos docs/screenshot-exercises.png e docs/exercise-page.png"
