#include "audio/engine_module.h"

#include "audio/engine_backend.h"
#include "audio/platform.h"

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

const EngineBackendEntry& Load(const std::vector<std::filesystem::path>& candidates)
{
    std::string looked;
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) {
            looked += (looked.empty() ? "" : ", ") + platform::Utf8Path(candidate);
            continue;
        }
        const std::string module = platform::Utf8Path(candidate);
        const std::string what = "o módulo de som " + module + " não pôde ser carregado: ";
        // Never closed: a driver stuck on a frozen sound server may still run its code.
        std::string why;
        void* handle = platform::OpenModule(candidate, why);
        if (handle == nullptr) {
            NoModule(what + why);
        }
        using EntryFunction = const EngineBackendEntry* (*)();
        std::string detail;
        auto function = reinterpret_cast<EntryFunction>(
            platform::ModuleFunction(handle, TONIVEL_AUDIO_BACKEND_ENTRY, detail));
        if (function == nullptr) {
            platform::CloseModule(handle);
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
    const std::filesystem::path program = platform::ProgramFile();
    if (program.empty()) {
        return {};
    }
    const std::filesystem::path folder = program.parent_path();
    std::vector<std::filesystem::path> paths{folder / ModuleFileName};
    // Where the install keeps the module beside the program, it is looked for there once.
    const std::filesystem::path installed =
        (folder / ModuleInstallDir / ModuleFileName).lexically_normal();
    if (installed != paths.front().lexically_normal()) {
        paths.push_back(installed);
    }
    return paths;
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
