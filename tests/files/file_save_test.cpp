// Whole-file saving: the target replaced only by a complete file, the earlier file left
// whole on any failure, no stray file left behind, and each cause named in our words.
// Full and read-only disks are small tmpfs mounts made here, which needs root. The
// program runs in the C locale, as a program does until it sets another: the system's
// own texts are English, and ours must be there beside them. On Windows (under Wine)
// the cases that need links, pipes, device nodes, mounts or POSIX permissions have
// forms of their own or none; the error codes' causes are checked as a table.

#include "files/file_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using files::FileError;
using files::FileFault;
using files::SaveWhole;

// The path as the messages show it.
std::string Shown(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

[[maybe_unused]] void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The entries of folder, to see that nothing stray is left.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(Shown(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

long ProcessId()
{
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
}

class SaveWholeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("tonivel-files-" + std::to_string(ProcessId()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
#ifndef _WIN32
        if (mounted)
            ::umount2(mount.c_str(), MNT_DETACH);
#endif
        fs::remove_all(dir, ignored);
    }

#ifndef _WIN32
    // A tmpfs of size bytes at dir/disk, made with options; false where it cannot be made.
    bool MountSmallDisk(const std::string& options)
    {
        mount = dir / "disk";
        fs::create_directory(mount);
        mounted = ::mount("tonivel-test", mount.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted;
    }
#endif

    // Expects saving bytes at path to fail with fault, a message holding each of words.
    static FileError ExpectFailure(const fs::path& path, FileFault fault,
                                   std::initializer_list<const char*> words)
    {
        try {
            SaveWhole(path, std::string(40000, 'n'), "o PDF");
        } catch (const FileError& error) {
            EXPECT_EQ(error.Fault(), fault) << error.what();
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Não foi possível salvar o PDF em “" + Shown(path) + "”: ", 0),
                      0u)
                << message;
            for (const char* word : words)
                EXPECT_NE(message.find(word), std::string::npos) << message;
            return error;
        }
        ADD_FAILURE() << "saved " << path;
        return FileError(FileFault::Other, "");
    }

    fs::path dir;
    fs::path mount;
    bool mounted = false;
    std::error_code ignored;
};

#ifdef _WIN32

TEST_F(SaveWholeTest, WritesANewFileAndReplacesAnOldOne)
{
    const fs::path path = dir / fs::path(u8"Campo harmônico - Ré Maior.pdf");
    SaveWhole(path, "primeiro", "o PDF");
    EXPECT_EQ(Read(path), "primeiro");
    SaveWhole(path, "segundo, mais longo", "o PDF");
    EXPECT_EQ(Read(path), "segundo, mais longo");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{Shown(path.filename())});
    // A relative name is saved in the current folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    SaveWhole("folha.pdf", "relativo", "o PDF");
    fs::current_path(before);
    EXPECT_EQ(Read(dir / "folha.pdf"), "relativo");
}

TEST_F(SaveWholeTest, RefusesAFolderAndADeviceName)
{
    fs::create_directory(dir / "pasta.pdf");
    ExpectFailure(dir / "pasta.pdf", FileFault::NotRegularFile,
                  {"não é um arquivo comum", "é uma pasta"});
    ExpectFailure("NUL", FileFault::NotRegularFile, {"não é um arquivo comum", "dispositivo"});
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"pasta.pdf"});
}

TEST_F(SaveWholeTest, NamesAMissingFolder)
{
    ExpectFailure(dir / "nenhuma" / "folha.pdf", FileFault::MissingFolder, {"a pasta não existe"});
    EXPECT_TRUE(Entries(dir).empty());
}

TEST_F(SaveWholeTest, AFileHeldOpenByAnotherProgramStaysAsItWas)
{
    const fs::path path = dir / "aberta.pdf";
    SaveWhole(path, "anterior", "o PDF");
    // Held as a viewer holds it: shared for reading only, so it may not be replaced.
    const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        SaveWhole(path, "novo", "o PDF");
        ADD_FAILURE() << "replaced a file held open";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("O arquivo que já estava ali continua como era."),
                  std::string::npos)
            << error.what();
    }
    CloseHandle(held);
    EXPECT_EQ(Read(path), "anterior");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"aberta.pdf"});
}

// The system's codes, each with the fault and the words it is told in.
TEST(SaveFailureTest, NamesEachWindowsCauseInOurWords)
{
    const struct
    {
        DWORD code;
        FileFault fault;
        const char* cause;
    } cases[] = {
        {ERROR_DISK_FULL, FileFault::DiskFull, "disco cheio"},
        {ERROR_HANDLE_DISK_FULL, FileFault::DiskFull, "disco cheio"},
        {ERROR_ACCESS_DENIED, FileFault::NoPermission, "sem permissão para gravar ali"},
        {ERROR_WRITE_PROTECT, FileFault::ReadOnly, "pasta somente para leitura"},
        {ERROR_PATH_NOT_FOUND, FileFault::MissingFolder, "a pasta não existe"},
        {ERROR_FILENAME_EXCED_RANGE, FileFault::NameTooLong, "o nome é longo demais"},
        {ERROR_SHARING_VIOLATION, FileFault::Other, "o arquivo está aberto em outro programa"},
        {ERROR_INVALID_FUNCTION, FileFault::Other, "erro do sistema número 1"},
    };
    for (const auto& c : cases) {
        const int code = static_cast<int>(c.code);
        EXPECT_EQ(files::FaultOf(code), c.fault) << c.code;
        const std::string message = files::SaveFailure("o PDF", "C:\\folha.pdf", code);
        EXPECT_EQ(message.rfind("Não foi possível salvar o PDF em “C:\\folha.pdf”: " +
                                    std::string(c.cause) + ". (Detalhe do sistema: ",
                                0),
                  0u)
            << message;
        EXPECT_EQ(message.substr(message.size() - 2), ".)") << message;
        EXPECT_EQ(message.find(".."), std::string::npos) << message;
    }
}

#else

TEST_F(SaveWholeTest, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions)
{
    const fs::path path = dir / "Campo harmônico - Ré Maior.pdf";
    SaveWhole(path, "primeiro", "o PDF");
    EXPECT_EQ(Read(path), "primeiro");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    SaveWhole(path, "segundo, mais longo", "o PDF");
    EXPECT_EQ(Read(path), "segundo, mais longo");
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{path.filename().string()});

    // A name as long as a name may be still leaves room for the file written beside it.
    const fs::path longest = dir / (std::string(251, 'a') + ".pdf");
    SaveWhole(longest, "longo", "o PDF");
    EXPECT_EQ(Read(longest), "longo");

    // Through a link, the file it names is replaced and the link stays.
    fs::create_symlink(path, dir / "atalho.pdf");
    SaveWhole(dir / "atalho.pdf", "terceiro", "o PDF");
    EXPECT_TRUE(fs::is_symlink(dir / "atalho.pdf"));
    EXPECT_EQ(Read(path), "terceiro");
}

TEST_F(SaveWholeTest, RefusesATargetThatIsNotARegularFile)
{
    fs::create_directory(dir / "pasta.pdf");
    ExpectFailure(dir / "pasta.pdf", FileFault::NotRegularFile,
                  {"não é um arquivo comum", "é uma pasta"});
    ASSERT_EQ(::mkfifo((dir / "canal.pdf").c_str(), 0600), 0);
    ExpectFailure(dir / "canal.pdf", FileFault::NotRegularFile, {"não é um arquivo comum", "FIFO"});
    EXPECT_TRUE(fs::is_fifo(dir / "canal.pdf"));
    // A link to a pipe is no better.
    fs::create_symlink(dir / "canal.pdf", dir / "atalho.pdf");
    ExpectFailure(dir / "atalho.pdf", FileFault::NotRegularFile, {"não é um arquivo comum"});

    if (::mknod((dir / "no.pdf").c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "no device node can be made here (not root): " << std::strerror(errno);
    ExpectFailure(dir / "no.pdf", FileFault::NotRegularFile,
                  {"não é um arquivo comum", "dispositivo"});
    EXPECT_TRUE(fs::is_character_file(dir / "no.pdf"));
    EXPECT_EQ(Entries(dir),
              (std::vector<std::string>{"atalho.pdf", "canal.pdf", "no.pdf", "pasta.pdf"}));
}

TEST_F(SaveWholeTest, NamesAMissingFolder)
{
    ExpectFailure(dir / "nenhuma" / "folha.pdf", FileFault::MissingFolder, {"a pasta não existe"});
    Write(dir / "arquivo", "x");
    ExpectFailure(dir / "arquivo" / "folha.pdf", FileFault::MissingFolder,
                  {"não é uma pasta", "(Detalhe do sistema: Not a directory.)"});
}

TEST_F(SaveWholeTest, AFullDiskLeavesTheEarlierFileWhole)
{
    if (!MountSmallDisk("size=48k"))
        GTEST_SKIP() << "no small disk can be mounted here (not root): " << std::strerror(errno);
    const fs::path path = mount / "folha.pdf";
    const std::string earlier(21000, 'e');
    SaveWhole(path, earlier, "o PDF");
    // The 40000 new bytes do not fit beside the 21000 of the earlier file, in 48 KB.
    ExpectFailure(path, FileFault::DiskFull,
                  {"disco cheio", "(Detalhe do sistema: No space left on device.)",
                   "O arquivo que já estava ali continua como era."});
    EXPECT_TRUE(Read(path) == earlier) << "the earlier file changed";
    EXPECT_EQ(Entries(mount), std::vector<std::string>{"folha.pdf"});
    // Nor is a first file left half written.
    ExpectFailure(mount / "outra.pdf", FileFault::DiskFull, {"disco cheio"});
    EXPECT_EQ(Entries(mount), std::vector<std::string>{"folha.pdf"});
}

TEST_F(SaveWholeTest, NamesAReadOnlyFolderAndAForbiddenOne)
{
    if (!MountSmallDisk("size=64k,ro"))
        GTEST_SKIP() << "no small disk can be mounted here (not root): " << std::strerror(errno);
    ExpectFailure(mount / "folha.pdf", FileFault::ReadOnly,
                  {"pasta somente para leitura", "(Detalhe do sistema: Read-only file system.)"});

    fs::create_directory(dir / "fechada");
    fs::permissions(dir / "fechada", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((dir / "fechada").c_str(), W_OK) == 0)
        GTEST_SKIP() << "permissions do not deny writing here (running as root?)";
    ExpectFailure(dir / "fechada" / "folha.pdf", FileFault::NoPermission, {"sem permissão"});
}

#endif

} // namespace
