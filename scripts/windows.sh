#!/usr/bin/env bash
# Cross-builds Tonivel for 64-bit Windows on Debian 12 and packs it in build/windows as
# an installer (Tonivel-VERSION-setup.exe) and a portable zip
# (Tonivel-VERSION-windows-x64.zip). The SDK (Qt's qtbase from Debian's sources, the
# vendored FluidSynth, GoogleTest from Debian's sources) is built once into a cache
# outside the checkout (scripts/windows-sdk.sh); later runs build only what changed.
#   scripts/windows.sh        the SDK if missing, the program, the installer and the zip
#   scripts/windows.sh sdk    the SDK only
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$ROOT_DIR/scripts/windows-sdk.sh"

install_packages "${WINDOWS_PACKAGES[@]}"
build_sdk
[ "${1:-}" = sdk ] && exit 0

VERSION=$(sed -n 's/^project(tonivel VERSION \([0-9.]*\).*/\1/p' "$ROOT_DIR/CMakeLists.txt")
OUT_DIR=$ROOT_DIR/build/windows
mkdir -p "$OUT_DIR/tools"

# The piano of Debian's General MIDI soundfont, cut out by a small tool of ours.
soundfont=$OUT_DIR/soundfont/FluidR3_GM-piano.sf2
tool=$OUT_DIR/tools/soundfont_subset
tool_source=$ROOT_DIR/packaging/windows/soundfont_subset.cpp
if [ ! -x "$tool" ] || [ "$tool_source" -nt "$tool" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -o "$tool" "$tool_source"
fi
if [ ! -e "$soundfont" ] || [ "$tool" -nt "$soundfont" ]; then
    mkdir -p "$(dirname "$soundfont")"
    "$tool" /usr/share/sounds/sf2/FluidR3_GM.sf2 "$soundfont" 0:0
fi

cd "$ROOT_DIR"
cmake --preset windows-release -DTONIVEL_WINDOWS_SOUNDFONT="$soundfont"
cmake --build --preset windows-release -j "$JOBS"

# The install folder, stripped, then the zip and the installer made from it.
stage=$OUT_DIR/Tonivel-$VERSION
rm -rf "$stage"
cmake --install build/windows-release --prefix "$stage" --strip
find "$stage" -name '*.dll' -exec "$WINDOWS_TRIPLET-strip" --strip-unneeded {} +

zip_file=$OUT_DIR/Tonivel-$VERSION-windows-x64.zip
rm -f "$zip_file"
(cd "$OUT_DIR" && zip -q -r -9 "$zip_file" "Tonivel-$VERSION")

# The uninstaller removes exactly the files the installer put in place.
files=$OUT_DIR/installed-files.nsh
{
    (cd "$stage" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g' |
        while IFS= read -r file; do printf 'Delete "$INSTDIR\\%s"\n' "$file"; done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g' |
        while IFS= read -r dir; do printf 'RMDir "$INSTDIR\\%s"\n' "$dir"; done
} >"$files"
setup=$OUT_DIR/Tonivel-$VERSION-setup.exe
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$stage" -DFILES="$files" \
    -DICON="$ROOT_DIR/packaging/windows/tonivel.ico" -DOUTFILE="$setup" \
    "$ROOT_DIR/packaging/windows/tonivel.nsi"

ls -l "$setup" "$zip_file"
