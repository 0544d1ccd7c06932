# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads, which
# std::jthread and std::mutex need), against the SDK that scripts/windows.sh builds
# into a cache outside the checkout (TONIVEL_SDK_ROOT moves that cache, as it does for
# the script).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR ${TOOLCHAIN_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TOOLCHAIN_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${TOOLCHAIN_PREFIX}-strip CACHE FILEPATH "")

# The SDK's folder, named by the versions in it (scripts/windows-sdk.sh names it alike).
if(DEFINED ENV{TONIVEL_SDK_ROOT})
    set(TONIVEL_WINDOWS_SDK $ENV{TONIVEL_SDK_ROOT}/windows-sdk-qt6.4.2-fluidsynth2.5.7)
else()
    set(TONIVEL_WINDOWS_SDK /var/cache/tonivel/windows-sdk-qt6.4.2-fluidsynth2.5.7)
endif()

# Libraries and headers come from the MinGW sysroot and the SDK's parts; programs (moc,
# rcc, uic, pkg-config) from the build machine, Qt's being Debian's own of the same
# version.
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX}
    ${TONIVEL_WINDOWS_SDK}/qt ${TONIVEL_WINDOWS_SDK}/fluidsynth ${TONIVEL_WINDOWS_SDK}/googletest)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
# FluidSynth is found through its pkg-config file, in the SDK alone.
set(ENV{PKG_CONFIG_LIBDIR} ${TONIVEL_WINDOWS_SDK}/fluidsynth/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
