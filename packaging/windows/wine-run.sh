#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: the build's recordings generator and
# the Windows tests (CMake's cross-compiling emulator). The Qt, FluidSynth and MinGW
# runtime DLLs are found in the SDK and the compiler's folders; the Wine prefix is the
# caller's WINEPREFIX or one of the build's own, never the user's.
set -euo pipefail
sdk=${TONIVEL_WINDOWS_SDK:-${TONIVEL_SDK_ROOT:-/var/cache/tonivel}/windows-sdk-qt6.4.2-fluidsynth2.5.7}
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
WINEPATH="$(to_windows "$sdk/qt/bin");$(to_windows "$sdk/fluidsynth/bin");$(to_windows "$gcc_dir");$(to_windows /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
export WINEPREFIX=${WINEPREFIX:-${TONIVEL_BUILD_WINEPREFIX:-/tmp/tonivel-wine-build-$(id -u)}}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
