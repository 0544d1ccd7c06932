#include "audio/engine_module.h"

#include "audio/engine_backend.h"

#include <dlfcn.h>

#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

namespace audio {

namespace {

constexpr const char* ModuleFileName = TONIVEL_AUDIO_MODULE_FILE;
// The installed module's folder, relative to the installed program's folder.
constexpr const char* ModuleInstallDir = TONIVEL_AUDIO_MODULE_INSTALL_DIR;

// Reached through a function: a test program sets the path from a static initializer
// of its own, which may run before this file's.
struct ModuleState
{
    std::mutex mutex;
    const EngineBackendEntry* entry = nullptr; // once loaded, for the process's life
    std::filesystem::path pathForTests;
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

[[noreturn]] void NoModule(const std::string& reason)
{
    throw MidiEngineError(EngineFault::NoModule, reason + "; reinstale o programa");
}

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
    if (!StartsWith(loaderText, module + ": ") && colon != std::string::npos) {
        const std::string library = loaderText.substr(0, colon);
        if (loaderText.find("cannot open shared object file") != std::string::npos) {
            return "falta a biblioteca " + library + ", de que ele precisa" + detail;
        }
        return "a biblioteca " + library + ", de que ele precisa, não pôde ser carregada" + detail;
    }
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

const EngineBackendEntry& Load(const std::vector<std::filesystem::path>& candidates)
{
    std::string looked;
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) {
            looked += (looked.empty() ? "" : ", ") + candidate.string();
            continue;
        }
        const std::string module = candidate.string();
        const std::string what = "o módulo de som " + module + " não pôde ser carregado: ";
        // Never closed: a driver stuck on a frozen sound server may still run its code.
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* text = dlerror();
            NoModule(what + WhyNotLoaded(module, std::string(text != nullptr ? text : "")));
        }
        using EntryFunction = const EngineBackendEntry* (*)();
        auto function = reinterpret_cast<EntryFunction>(dlsym(handle, TONIVEL_AUDIO_BACKEND_ENTRY));
        if (function == nullptr) {
            // Copied first: the next call into the loader frees the text.
            const char* text = dlerror();
            const std::string detail = text != nullptr ? text : TONIVEL_AUDIO_BACKEND_ENTRY;
            dlclose(handle);
            NoModule(what + "o arquivo não é o módulo de som deste programa (detalhe: " + detail +
                     ")");
        }
        return *function();
    }
    if (looked.empty()) {
        NoModule("o módulo de som não pôde ser procurado: a pasta do programa é desconhecida");
    }
    NoModule("o módulo de som do programa não existe em nenhum dos lugares onde é procurado (" +
             looked + ")");
}

} // namespace

std::vector<std::filesystem::path> EngineModulePaths()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path folder = program.parent_path();
    return {folder / ModuleFileName,
            (folder / ModuleInstallDir / ModuleFileName).lexically_normal()};
}

void SetEngineModulePathForTests(std::filesystem::path module)
{
    ModuleState& state = State();
    std::lock_guard lock(state.mutex);
    state.pathForTests = std::move(module);
}

const EngineBackendEntry& LoadEngineModule()
{
    ModuleState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.entry == nullptr) {
        state.entry = &Load(state.pathForTests.empty()
                                ? EngineModulePaths()
                                : std::vector<std::filesystem::path>{state.pathForTests});
    }
    return *state.entry;
}

} // namespace audio
