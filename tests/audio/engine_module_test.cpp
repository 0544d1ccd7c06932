// Where the synthesizer's module is looked for, and what the engine says when it is
// missing or does not load. No test here loads the real module.

#include "audio/engine_module.h"
#include "audio/midi_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

using namespace audio;
namespace fs = std::filesystem;

namespace {

TEST(EngineModulePaths, BesideTheProgramThenTheInstalledLibraryFolderAndNeverTheBuild)
{
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    const std::vector<fs::path> paths = EngineModulePaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], program / "tonivel-audio-backend.so");
    // <prefix>/bin/../<libdir>/tonivel/: under the install's prefix, whatever it is.
    EXPECT_EQ(paths[1].filename(), "tonivel-audio-backend.so");
    EXPECT_EQ(paths[1].parent_path().filename(), "tonivel");
    const fs::path fromPrefix = paths[1].lexically_relative(program.parent_path());
    EXPECT_TRUE(!fromPrefix.empty() && *fromPrefix.begin() != "..") << paths[1];
    EXPECT_NE(*fromPrefix.begin(), "bin") << paths[1];
    for (const fs::path& path : paths) {
        EXPECT_NE(path.parent_path(), fs::path(TONIVEL_PROGRAM_DIR)) << path;
    }
}

struct UnloadableCase
{
    const char* name;
    // Empty: a text file written for the test in place of the module.
    fs::path module;
    // What the message must say besides the module's path.
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const UnloadableCase& c)
{
    return out << c.name;
}

class EngineWithoutItsModule : public ::testing::TestWithParam<UnloadableCase>
{
protected:
    void SetUp() override
    {
        module_ = GetParam().module;
        if (module_.empty()) {
            char folder[] = "/tmp/tonivel-module-test-XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            folder_ = folder;
            module_ = folder_ / "tonivel-audio-backend.so";
            std::ofstream(module_) << "not a shared library\n";
        }
    }
    void TearDown() override
    {
        SetEngineModulePathForTests({});
        if (!folder_.empty()) {
            fs::remove_all(folder_);
        }
    }

    fs::path module_;
    fs::path folder_;
};

// The message names the path tried and why it failed, in Portuguese, and what to do.
TEST_P(EngineWithoutItsModule, SaysWhereItLookedAndWhyItCouldNotLoad)
{
    SetEngineModulePathForTests(module_);
    EngineOptions options;
    options.output = EngineOutput::Offline;
    try {
        MidiEngine engine(options);
        FAIL() << "an engine started without its module";
    } catch (const MidiEngineError& error) {
        EXPECT_EQ(error.Fault(), EngineFault::NoModule);
        const std::string message = error.what();
        EXPECT_NE(message.find(module_.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
        EXPECT_NE(message.find("; reinstale o programa"), std::string::npos) << message;
        EXPECT_EQ(message.find("não foi encontrado"), std::string::npos) << message;
    }
    // Nothing was kept: the next try fails the same way.
    EXPECT_THROW(AudioDriverOrder(), MidiEngineError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineWithoutItsModule,
    ::testing::Values(
        UnloadableCase{"Missing", "/nonexistent/tonivel/tonivel-audio-backend.so",
                       "não existe em nenhum dos lugares onde é procurado"},
        UnloadableCase{"NotASharedLibrary",
                       {},
                       "não pôde ser carregado: o arquivo não é uma biblioteca compartilhada"},
        UnloadableCase{"NeedsAMissingLibrary", TONIVEL_UNLOADABLE_MODULE,
                       "não pôde ser carregado: falta a biblioteca libtonivel-test-absent.so.1, "
                       "de que ele precisa (detalhe: libtonivel-test-absent.so.1: "},
        UnloadableCase{"NotThisProgramsModule", TONIVEL_LIBRARY_WITHOUT_ENTRY,
                       "não pôde ser carregado: o arquivo não é o módulo de som deste programa"}),
    [](const ::testing::TestParamInfo<UnloadableCase>& info) { return info.param.name; });

} // namespace
