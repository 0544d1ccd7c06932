/*
 * Wraps the Windows loader and the POSIX dynamic loader behind one set of functions, with a full
 * implementation for each side of the `_WIN32` test, so a change to one usually needs its
 * counterpart in the other. A module handle travels as a plain `void*` from OpenModule to
 * ModuleFunction and finally to CloseModule. Loader failures come back as a null pointer plus
 * text, Portuguese reasons from OpenModule and raw detail from ModuleFunction, and do not throw by
 * themselves. No state is kept between calls apart from constant driver tables.
 */
#include "audio/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace audio::platform {

std::string Utf8Path(const std::filesystem::path& path)
{
    // `u8string()` yields `char8_t` units, which do not convert to `std::string` implicitly, so
    // the bytes are copied one by one unchanged.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef _WIN32

std::filesystem::path ProgramFile()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // When the path does not fit, the call returns the buffer's full size with a truncated
        // path, so only a smaller length proves it complete. A 300-character path fills the first
        // 260, then fits after the doubling to 520.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::filesystem::path> Soundfonts()
{
    const std::filesystem::path program = ProgramFile();
    // Without this check the parent of an empty path would give a bare relative name, looked up in
    // the working directory.
    if (program.empty()) {
        return {};
    }
    return {program.parent_path() / TONIVEL_WINDOWS_SOUNDFONT};
}

std::span<const char* const> PreferredDrivers()
{
    // WASAPI in shared mode beside the other programs' sound, then DirectSound, which
    // every Windows has.
    static constexpr std::array<const char*, 2> drivers{"wasapi", "dsound"};
    // The span only points at the array, which must therefore stay static to outlive the call.
    return drivers;
}

namespace {

std::string SystemText(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast and the LocalFree below. On failure `text` stays null, which LocalFree accepts.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    // System messages end in a line break, which would split the parenthesis the caller puts
    // around this text.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
        wide.pop_back();
    }
    std::string utf8;
    if (!wide.empty()) {
        // The first call only measures the UTF-8 size and the second writes it. Passing the
        // explicit length keeps a terminating zero out of the count.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(std::max(size, 0)));
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                            size, nullptr, nullptr);
    }
    return "erro " + std::to_string(code) + (utf8.empty() ? "" : ": " + utf8);
}

} // namespace

void* OpenModule(const std::filesystem::path& file, std::string& why)
{
    // The libraries the module needs are looked for in its own folder and the system's,
    // never in the working directory.
    HMODULE module = LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module != nullptr) {
        return reinterpret_cast<void*>(module);
    }
    // Read before anything else is called, since later system calls may overwrite the thread's
    // error code.
    const DWORD code = GetLastError();
    const std::string detail = " (detalhe: " + SystemText(code) + ")";
    switch (code) {
    case ERROR_MOD_NOT_FOUND:
        why = "falta uma biblioteca de que ele precisa na pasta do programa" + detail;
        break;
    case ERROR_PROC_NOT_FOUND:
        why = "ele usa uma função que nenhuma biblioteca carregada define" + detail;
        break;
    case ERROR_BAD_EXE_FORMAT:
        why = "o arquivo não é uma biblioteca do Windows de 64 bits" + detail;
        break;
    case ERROR_ACCESS_DENIED:
        why = "sem permissão de leitura" + detail;
        break;
    default:
        why = "o carregador de bibliotecas do sistema o recusou" + detail;
        break;
    }
    return nullptr;
}

void* ModuleFunction(void* module, const char* name, std::string& detail)
{
    FARPROC function = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
    if (function == nullptr) {
        detail = std::string(name) + ": " + SystemText(GetLastError());
        return nullptr;
    }
    return reinterpret_cast<void*>(function);
}

void CloseModule(void* module)
{
    FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* LoadedLibraryFunction(const char* library, const char* name)
{
    // This lookup does not raise the library's reference count, so there is nothing to release
    // here, unlike in the dlopen counterpart.
    HMODULE loaded = GetModuleHandleA(library);
    return loaded != nullptr ? reinterpret_cast<void*>(GetProcAddress(loaded, name)) : nullptr;
}

#else

std::filesystem::path ProgramFile()
{
    std::error_code error;
    // The `error` overload reports a failure without throwing, and it becomes the empty path.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

std::vector<std::filesystem::path> Soundfonts()
{
    return {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3",
    };
}

std::span<const char* const> PreferredDrivers()
{
    static constexpr std::array<const char*, 2> drivers{"pulseaudio", "alsa"};
    return drivers;
}

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool Readable(const std::filesystem::path& file)
{
    return static_cast<bool>(std::ifstream(file, std::ios::binary));
}

bool IsElf(const std::filesystem::path& file)
{
    char magic[4] = {};
    std::ifstream in(file, std::ios::binary);
    // A file shorter than four bytes sets the stream's fail state, so the test of `in` rejects it
    // before the magic is compared.
    in.read(magic, sizeof magic);
    return in && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// Why the loader refused the module, in words, from its message (kept as the detail)
// and a look at the file. The message starts with the object that failed: the module
// itself, or a library it needs.
std::string WhyNotLoaded(const std::string& module, const std::string& loaderText)
{
    const std::string detail = " (detalhe: " + loaderText + ")";
    const std::size_t colon = loaderText.find(": ");
    // Text that does not open with the module's own path blames a dependency. For "libasound.so.2:
    // cannot open shared object file: ..." the first ": " is at 14, so `library` becomes
    // "libasound.so.2".
    if (!StartsWith(loaderText, module + ": ") && colon != std::string::npos) {
        const std::string library = loaderText.substr(0, colon);
        if (loaderText.find("cannot open shared object file") != std::string::npos) {
            return "falta a biblioteca " + library + ", de que ele precisa" + detail;
        }
        return "a biblioteca " + library + ", de que ele precisa, não pôde ser carregada" + detail;
    }
    // Must precede the ELF check, because an unreadable file would fail that one too and be
    // reported as the wrong kind of file.
    if (!Readable(module)) {
        return "sem permissão de leitura" + detail;
    }
    if (!IsElf(module)) {
        return "o arquivo não é uma biblioteca compartilhada" + detail;
    }
    const std::string undefined = "undefined symbol: ";
    const std::size_t symbol = loaderText.find(undefined);
    if (symbol != std::string::npos) {
        return "ele usa o símbolo " + loaderText.substr(symbol + undefined.size()) +
               ", que nenhuma biblioteca carregada define" + detail;
    }
    return "o carregador de bibliotecas do sistema o recusou" + detail;
}

} // namespace

void* OpenModule(const std::filesystem::path& file, std::string& why)
{
    // RTLD_NOW resolves every undefined function here, so a missing one fails the load with a
    // reason instead of ending the process at its first call. RTLD_LOCAL keeps the module's
    // symbols from serving libraries loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // `dlerror` clears the pending error as it returns it, so it is called once and kept. The
        // null test matters because a `std::string` cannot be built from null.
        const char* text = dlerror();
        why = WhyNotLoaded(file.string(), std::string(text != nullptr ? text : ""));
    }
    return handle;
}

void* ModuleFunction(void* module, const char* name, std::string& detail)
{
    void* function = dlsym(module, name);
    if (function == nullptr) {
        // Copied at once: the next call into the loader frees the text.
        const char* text = dlerror();
        detail = text != nullptr ? text : name;
    }
    return function;
}

void CloseModule(void* module)
{
    dlclose(module);
}

void* LoadedLibraryFunction(const char* library, const char* name)
{
    // RTLD_NOLOAD returns a handle only if the library is already in the process, but that handle
    // still counts as a reference, which has to be given back.
    void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (loaded == nullptr) {
        return nullptr;
    }
    void* function = dlsym(loaded, name);
    // The library stays loaded by whoever brought it in.
    dlclose(loaded);
    return function;
}

#endif

} // namespace audio::platform
