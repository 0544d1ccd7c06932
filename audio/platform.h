#pragma once

// What differs between the systems the program runs on, and nothing else: loading the
// synthesizer's module, the running program's own file, where the General MIDI
// soundfont is and which audio drivers are tried first.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace audio::platform {

// A path as UTF-8, whatever the system's own encoding of paths: for messages, and for
// the synthesizer library, which takes UTF-8 file names on every system.
std::string Utf8Path(const std::filesystem::path& path);

// The running program's file, absolute; empty when the system cannot tell.
std::filesystem::path ProgramFile();

// The General MIDI soundfonts, in the order they are tried: the system's on Linux, the
// one installed beside the program on Windows.
std::vector<std::filesystem::path> Soundfonts();

// The synthesizer library's audio drivers tried first, in this order, before the
// others it was built with.
std::span<const char* const> PreferredDrivers();

// Loads a module (a shared library) for the process's life. On failure returns null
// and sets why: the cause in words, the system loader's own text as its detail.
void* OpenModule(const std::filesystem::path& file, std::string& why);

// The module's exported function of that name; on failure null, with the loader's text
// in detail.
void* ModuleFunction(void* module, const char* name, std::string& detail);

void CloseModule(void* module);

// A function of a library the process has already loaded, found without loading it;
// null when that library is not loaded or lacks the function.
void* LoadedLibraryFunction(const char* library, const char* name);

} // namespace audio::platform
