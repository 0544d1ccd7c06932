# Shared by scripts/windows.sh and scripts/test-windows.sh: where the Windows SDK lives
# and how each of its parts is built once from Debian's sources or the vendored ones.
# Sourced after common.sh.

QT_VERSION=6.4.2
FLUIDSYNTH_VERSION=2.5.7
WINDOWS_TRIPLET=x86_64-w64-mingw32
# Outside the checkout, so that every clone, worktree and CI run of this machine
# shares one cold build; named by what is in it, so that a version change builds anew.
WINDOWS_SDK_ROOT=${TONIVEL_SDK_ROOT:-/var/cache/tonivel}
WINDOWS_SDK_DIR=$WINDOWS_SDK_ROOT/windows-sdk-qt$QT_VERSION-fluidsynth$FLUIDSYNTH_VERSION
WINDOWS_TOOLCHAIN_FILE=$ROOT_DIR/packaging/windows/mingw-toolchain.cmake
# Qt's build is the long one (about 1,100 steps), one job per core (TONIVEL_SDK_JOBS
# overrides it).
WINDOWS_SDK_JOBS=${TONIVEL_SDK_JOBS:-$JOBS}

# sdk_complete: true when every part of the SDK has been built and installed.
sdk_complete() {
    [ -e "$WINDOWS_SDK_DIR/qt/.complete" ] && [ -e "$WINDOWS_SDK_DIR/fluidsynth/.complete" ] &&
        [ -e "$WINDOWS_SDK_DIR/googletest/.complete" ]
}

# ensure_deb_src: lets apt-get source reach the archive that apt already installs from,
# through a sources file of our own (written once, left alone after).
ensure_deb_src() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    local file=/etc/apt/sources.list.d/tonivel-deb-src.sources
    echo "Acrescentando as fontes do Debian (deb-src) em $file"
    if [ -e /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            as_root tee "$file" >/dev/null
    else
        file=/etc/apt/sources.list.d/tonivel-deb-src.list
        grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee "$file" >/dev/null
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -q
}

# debian_source PACKAGE DIR: unpacks PACKAGE's Debian source (with Debian's patches)
# into DIR and prints the unpacked folder.
debian_source() {
    local package=$1 dir=$2
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -q "$package" >&2)
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# build_sdk_qt: Qt's qtbase with only what the program uses (Core, Gui, Widgets,
# PrintSupport and the Windows platform plugin), its third-party libraries bundled,
# and Debian's own moc, rcc and uic as the host tools.
build_sdk_qt() {
    local prefix=$WINDOWS_SDK_DIR/qt
    [ -e "$prefix/.complete" ] && return 0
    ensure_deb_src
    local work=$WINDOWS_SDK_ROOT/work/qt$QT_VERSION
    rm -rf "$work" "$prefix"
    local src
    src=$(debian_source qt6-base "$work/src")
    local have
    have=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
    case $have in "$QT_VERSION"*) ;; *)
        echo "O qtbase do Debian é $have, e o SDK espera $QT_VERSION." >&2
        return 1
        ;;
    esac
    # Direct2D stays on: PrintSupport fails to link without it. Debian's source has no
    # wintab headers, so tablet events are off. Without OpenGL the Windows platform
    # plugin builds only with its run-time choice of OpenGL library (dynamicgl) off too.
    # testlib is off: the Windows tests use GoogleTest.
    cmake -G Ninja -S "$src" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
        -DFEATURE_vulkan=OFF \
        -DFEATURE_testlib=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_direct2d=ON -DFEATURE_tabletevent=OFF
    cmake --build "$work/build" -j "$WINDOWS_SDK_JOBS"
    cmake --install "$work/build"
    # Qt's own toolchain file for programs built on it (bin/qt-cmake) chains to the one
    # Qt was built with: a copy in the SDK, so that the SDK outlives the checkout.
    cp "$WINDOWS_TOOLCHAIN_FILE" "$WINDOWS_SDK_DIR/mingw-toolchain.cmake"
    sed -i "s|$WINDOWS_TOOLCHAIN_FILE|$WINDOWS_SDK_DIR/mingw-toolchain.cmake|" \
        "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
    touch "$prefix/.complete"
    rm -rf "$work"
}

# build_sdk_fluidsynth: the vendored FluidSynth as a DLL, with the C++ threads in place
# of glib and only the Windows audio drivers; no libsndfile (the program loads SF2
# files and writes no sound files), no OpenMP, network, MIDI input or shell.
build_sdk_fluidsynth() {
    local prefix=$WINDOWS_SDK_DIR/fluidsynth
    [ -e "$prefix/.complete" ] && return 0
    local src=$ROOT_DIR/third_party/fluidsynth
    local work=$WINDOWS_SDK_ROOT/work/fluidsynth$FLUIDSYNTH_VERSION
    rm -rf "$work" "$prefix"
    cmake -G Ninja -S "$src" -B "$work" \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DGCEM_INCLUDE_DIR="$src/gcem/include" \
        -Dosal=cpp11 \
        -Denable-libsndfile=off -Denable-openmp=off -Denable-dbus=off -Denable-jack=off \
        -Denable-pulseaudio=off -Denable-pipewire=off -Denable-sdl3=off \
        -Denable-readline=off -Denable-libinstpatch=off -Denable-ladspa=off \
        -Denable-network=off -Denable-winmidi=off -Denable-portaudio=off \
        -Denable-native-dls=off
    cmake --build "$work" -j "$WINDOWS_SDK_JOBS"
    cmake --install "$work"
    touch "$prefix/.complete"
    rm -rf "$work"
}

# build_sdk_googletest: GoogleTest from Debian's sources, static, for the Windows
# unit tests.
build_sdk_googletest() {
    local prefix=$WINDOWS_SDK_DIR/googletest
    [ -e "$prefix/.complete" ] && return 0
    ensure_deb_src
    local work=$WINDOWS_SDK_ROOT/work/googletest
    rm -rf "$work" "$prefix"
    local src
    src=$(debian_source googletest "$work/src")
    cmake -G Ninja -S "$src" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF
    cmake --build "$work/build" -j "$WINDOWS_SDK_JOBS"
    cmake --install "$work/build"
    touch "$prefix/.complete"
    rm -rf "$work"
}

# build_sdk: every part that is missing.
build_sdk() {
    mkdir -p "$WINDOWS_SDK_ROOT"
    build_sdk_fluidsynth
    build_sdk_googletest
    build_sdk_qt
}
