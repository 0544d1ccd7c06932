# Shared by the set-up scripts: the Debian packages the project needs and
# a way to install only those that are missing.

# To build and run the program (the CUPS library's headers for asking the print
# service its printers off the window's thread).
BUILD_PACKAGES=(
    g++ cmake make pkg-config
    qt6-base-dev libgtest-dev libcups2-dev
    libfluidsynth-dev fluid-soundfont-gm
    fonts-liberation2 qt6-translations-l10n
)
# To run the whole test suite: private sound servers with a null sink for the
# tests through the real audio path (PulseAudio, and PipeWire with its PulseAudio
# service, its session manager and a D-Bus session bus of its own), a virtual X
# server to start the installed program as a desktop would, the desktop entry and
# AppStream validators, the Debian package tools, clang's libFuzzer for the MIDI
# reader's fuzzer, clang-format for the sources' format, the PDF tools that read
# the handout back, and the CUPS daemon and its clients for a print service started
# privately with one printer.
SOUND_SERVER_PACKAGES=(
    pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus-daemon
)
TEST_PACKAGES=(
    "${SOUND_SERVER_PACKAGES[@]}"
    xvfb xauth xdotool
    # A session bus with the accessibility bus, for what a screen reader is told, and
    # the AT-SPI bindings for Python that listen there as a screen reader does.
    dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
    # A window manager and a look at its root window, for where the windows open.
    openbox x11-utils
    desktop-file-utils appstream dpkg-dev file
    clang-14 libclang-rt-14-dev
    clang-format
    poppler-utils
    cups-daemon cups-client
    # The notation editor that imports the exercises' MusicXML in a slow test.
    musescore3
)
# To format the sources.
FORMAT_PACKAGES=(clang-format)
# To build the Debian package (dpkg-shlibdeps works out the library dependencies;
# CPack looks at the binaries with file).
PACKAGE_PACKAGES=(dpkg-dev file)
# To fuzz the MIDI reader.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# To run the benchmark on both sound servers next to the reference command-line
# renderer, to watch the windows of its start-up comparison map on the virtual X server,
# to make bare streams of both servers' own protocols, and to load the machine while
# counting cut-offs.
BENCH_PACKAGES=("${SOUND_SERVER_PACKAGES[@]}" fluidsynth libxcb1-dev libpulse-dev
    libpipewire-0.3-dev stress-ng)
# To take the windows' screenshots under a virtual X server, with the recording
# opened on a private sound server, and the picture of the handout's page.
SCREENSHOT_PACKAGES=(xvfb xauth xdotool imagemagick pulseaudio pulseaudio-utils poppler-utils)
# To cross-build for 64-bit Windows (the compilers with posix threads, Ninja for Qt's
# build, apt-get source's unpacking, Debian's own Qt for its host tools moc, rcc and uic
# and its Portuguese translations, the native compiler for the soundfont cutter),
# pack the installer and the zip, and run the Windows build under Wine on the virtual
# X server with sound at a private null sink.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    ninja-build cmake dpkg-dev perl python3 fonts-liberation2 fluid-soundfont-gm
    nsis zip unzip wine wine64 xvfb xauth xdotool imagemagick pulseaudio pulseaudio-utils)
# To look for leaks with valgrind.
VALGRIND_PACKAGES=(valgrind)

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages NAME...: installs the named Debian packages that are not installed yet.
install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Instalando pacotes: ${missing[*]}"
    local apt_opts=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=300)
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install "${apt_opts[@]}" "${missing[@]}"
}

# configure_and_build PRESET: configures the preset's folder build/PRESET (see
# CMakePresets.json) once, then builds what changed: the targets its build preset
# names, or everything.
configure_and_build() {
    local preset=$1
    (cd "$ROOT_DIR" && cmake --preset "$preset" && cmake --build --preset "$preset" -j "$JOBS")
}

# source_files: every C and C++ source and header of the project, one per line (the
# vendored libraries keep their own format).
source_files() {
    find "$ROOT_DIR" -path "$ROOT_DIR/build" -prune -o -path "$ROOT_DIR/.git" -prune -o \
        -path "$ROOT_DIR/third_party" -prune -o \
        -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) -print | sort
}

# check_format: fails, naming each file and line, when a source drifts from .clang-format
# (scripts/format.sh rewrites them).
check_format() {
    local files
    mapfile -t files < <(source_files)
    if ! clang-format --dry-run -Werror "${files[@]}"; then
        echo "Fora do formato de .clang-format (corrija com scripts/format.sh): os arquivos acima." >&2
        return 1
    fi
}
